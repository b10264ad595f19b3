// Full-screen pass: the screen quad under the fixed-function matrices. The
// fragment shader works in window pixels, so no texture coordinates are
// needed. The honeycomb's slow breathing is worked out here, once per corner.
#version 120

uniform float time;  // tenths of a second since the scene began

varying float breathe;

void main()
{
    breathe = 0.5 + 0.5 * sin(time * 0.06);
    gl_Position = ftransform();
}
