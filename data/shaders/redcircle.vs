// Dot-grid pass: each grid square is a unit square of object space; its
// object coordinates go to the fragment shader, which draws inside squares.
#version 120

varying vec2 object_xy;

void main()
{
    object_xy = gl_Vertex.xy;
    gl_Position = ftransform();
}
