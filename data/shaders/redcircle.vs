// Dot-grid pass: each grid square (a unit square on a pitch of 10) is drawn
// 3.5 times larger about its centre, so the far, spinning grid still reads
// as a field of red discs. The square's own 0..1 coordinates go to the
// fragment shader.
#version 120

varying vec2 object_xy;

const float GROW = 3.5;

void main()
{
    vec2 corner = floor(gl_Vertex.xy / 10.0 + 0.05) * 10.0;  // the square's lower-left corner
    vec2 local = gl_Vertex.xy - corner;                       // 0 or 1 at the vertices
    object_xy = gl_Vertex.xy;
    vec4 v = gl_Vertex;
    v.xy = corner + 0.5 + (local - 0.5) * GROW;
    gl_Position = gl_ModelViewProjectionMatrix * v;
}
