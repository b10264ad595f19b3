// The video pass: the screen quad under the fixed-function matrices. The
// fragment shader works in window pixels, so no texture coordinates are needed.
#version 120

void main()
{
    gl_Position = ftransform();
}
