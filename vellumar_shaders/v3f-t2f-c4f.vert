// Console text: one quad per character, positions in pixels. The matrices
// turn pixels into clip space (an orthographic projection of the target).
#version 120

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;

attribute vec3 vertex;     // pixels
attribute vec2 tex_coord;  // into the glyph atlas
attribute vec4 color;      // the style's colour

varying vec2 v_tex_coord;
varying vec4 v_color;

void main()
{
    v_tex_coord = tex_coord;
    v_color = color;
    gl_Position = projection * view * model * vec4(vertex, 1.0);
}
