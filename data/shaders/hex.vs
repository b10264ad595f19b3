// Full-screen pass: the screen quad under the fixed-function matrices. The
// quad lies parallel to the screen, so whatever is an affine function of
// the window position is worked out here, once per corner, and reaches
// every pixel exact; so is whatever depends only on the time and "effu".
#version 120
#extension GL_EXT_gpu_shader4 : enable

uniform float width;
uniform float height;
uniform float time;  // tenths of a second since the scene began
uniform float effu;

noperspective varying vec2 cells;     // window position in honeycomb rows and columns
noperspective varying vec2 centred;   // from the window's middle, in picture heights
noperspective varying vec3 backdrop;  // the empty honeycomb's colour, brighter towards the top
flat varying vec4 mosaic;             // cell share, wall glow, grain seed, cell size in pixels
flat varying vec3 wall_colour;        // the empty honeycomb's walls

void main()
{
    gl_Position = ftransform();
    vec2 size = vec2(width, height);
    vec2 pixel = (gl_Position.xy / gl_Position.w * 0.5 + 0.5) * size;
    float cell_size = height / 24.0;  // cells per picture height, whatever the window size
    cells = pixel / cell_size / vec2(1.0, 1.7320508);
    centred = (pixel - 0.5 * size) / height;
    backdrop = mix(vec3(0.015, 0.01, 0.03), vec3(0.06, 0.035, 0.1), pixel.y / height);
    float breathe = 0.5 + 0.5 * sin(time * 0.06);
    float e = clamp(effu, 0.0, 1.0);
    mosaic = vec4(e * (0.2 + 0.2 * breathe), e * (0.35 + 0.3 * breathe), floor(time * 3.0) * 13.0, cell_size);
    wall_colour = vec3(0.07, 0.045, 0.12) * (0.6 + 0.4 * breathe);
}
