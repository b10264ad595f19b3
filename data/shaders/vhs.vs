// Full-window pass: the screen quad under the fixed-function matrices. The
// fragment shader works in window pixels, so no texture coordinates are
// needed. What depends only on the time, the window size and the effect
// flag is worked out here, once per vertex instead of once per pixel.
#version 120

uniform float width;
uniform float height;
uniform float time;       // tenths of a second since the scene began
uniform float effu;       // 0.0 clean, 1.0 full effect

varying vec4 tape;        // sway in pixels / width, band row, tear row seed, grain frame
varying vec2 tear_phase;  // the sway's phase at row 0, the tear's size in texture units

void main()
{
    float t = time * 0.1;  // seconds
    float e = clamp(effu, 0.0, 1.0);
    tape = vec4(e * sin(t * 0.37) * 1.2 / width,              // the lines' sideways sway
                (fract(t * 0.11) * 1.3 - 0.15) * height,       // the rolling band of bad tracking
                fract(floor(t * 24.0) * 0.1372),               // the band's tear pattern, 24 times a second
                fract(floor(t * 30.0) * 0.618034));            // the grain, 30 frames of tape a second
    tear_phase = vec2(time * 0.027, e * 9.0 / width);
    gl_Position = ftransform();
}
