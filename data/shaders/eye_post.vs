// Full-screen passes of the eye scene: the screen quad under the
// fixed-function matrices. The fragment shader works in window pixels, so no
// texture coordinates are needed. The feedback pass draws the quad turned 45
// degrees about the view axis and the composition pass draws it straight;
// that turn tells the fragment shader which pass it serves. The feedback's
// own slow swirl is worked out here, once per corner.
#version 120

uniform float time;  // milliseconds since the scene began

varying float feedback;
varying vec2 swirl;

void main()
{
    feedback = step(0.35, abs(gl_ModelViewMatrix[0][1]));
    float angle = 0.012 * sin(time * 0.00045);
    swirl = vec2(cos(angle), sin(angle));
    gl_Position = ftransform();
}
