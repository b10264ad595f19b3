// Full-window pass: the screen quad under the fixed-function matrices. The
// fragment shader works in window pixels, so no texture coordinates are
// needed. What depends only on the time and the effect flag is worked out
// here, once per vertex instead of once per pixel.
#version 120

uniform float time;       // tenths of a second since the scene began
uniform float effu;       // 0.0 clean, 1.0 full effect

varying vec4 tape;        // sway strength, band position, tear row seed, grain frame

void main()
{
    float t = time * 0.1;  // seconds
    float e = clamp(effu, 0.0, 1.0);
    tape = vec4(e * sin(t * 0.37) * 1.2,   // the lines' sideways sway
                fract(t * 0.11) * 1.3 - 0.15,  // the rolling band of bad tracking
                floor(t * 24.0),           // the band's tear pattern, 24 times a second
                floor(t * 30.0) * 17.0);   // the grain, 30 frames of tape a second
    gl_Position = ftransform();
}
