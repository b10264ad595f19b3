// Full-screen pass: the screen quad under the fixed-function matrices.
// What depends only on the frame size, the time and "effu" is worked out
// here, once per corner. (Positions are not: the quad reaches far beyond
// the window, and values interpolated from its corners drift by pixels.)
#version 120
#extension GL_EXT_gpu_shader4 : enable

uniform float height;
uniform float time;  // tenths of a second since the scene began
uniform float effu;

flat varying vec4 mosaic;       // cell share, wall glow, grain seed, cells per pixel
flat varying vec4 wall_colour;  // the empty honeycomb's walls; pixels per cell

void main()
{
    gl_Position = ftransform();
    float cell_size = height / 24.0;  // cells per picture height, whatever the window size
    float breathe = 0.5 + 0.5 * sin(time * 0.06);
    float e = clamp(effu, 0.0, 1.0);
    mosaic = vec4(e * (0.2 + 0.2 * breathe), e * (0.35 + 0.3 * breathe), floor(time * 3.0) * 13.0, 1.0 / cell_size);
    wall_colour = vec4(vec3(0.07, 0.045, 0.12) * (0.6 + 0.4 * breathe), cell_size);
}
