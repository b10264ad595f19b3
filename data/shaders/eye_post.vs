// Full-screen passes of the eye scene: the screen quad under the
// fixed-function matrices. The fragment shader works in window pixels, so no
// texture coordinates are needed. The feedback pass draws the quad turned 45
// degrees about the view axis and the composition pass draws it straight;
// that turn tells the fragment shader which pass it serves.
#version 120

varying float feedback;

void main()
{
    feedback = step(0.35, abs(gl_ModelViewMatrix[0][1]));
    gl_Position = ftransform();
}
