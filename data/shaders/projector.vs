// The projector's dot grid laid over the whole frame: each of the grid's
// 10 x 10 unit squares (on a pitch of 10) is stretched to fill its cell of
// the frame, and the fragment shader cuts a window of light out of it. The
// fixed-function matrices are not used: the grid always fills the frame,
// swaying slowly like a lamp on a loose mount. A cell's lamp is the same at
// all four of its corners, so it is worked out here, once per corner.
#version 120

uniform float time;      // milliseconds

varying vec2 cell;       // 0..1 across the square's cell
varying float lamp;      // the cell's lamp brightness, flickering on its own

float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

void main()
{
    vec2 corner = floor(gl_Vertex.xy / 10.0 + 0.05) * 10.0;  // the square's lower-left corner
    vec2 local = gl_Vertex.xy - corner;                       // 0 or 1 at the vertices
    cell = local;
    // Each cell's lamp flickers on its own, 25 times a second.
    float beat = floor(time / 40.0);
    lamp = 0.88 + 0.12 * hash(corner / 10.0 + vec2(beat, 0.37 * beat));
    // Cells run from -50 to 50 in grid units; the frame from -1 to 1.
    vec2 sway = 0.012 * vec2(sin(time * 0.00037), cos(time * 0.00029));
    vec2 position = (corner + local * 10.0) / 50.0 + sway;
    gl_Position = vec4(position, 0.0, 1.0);
}
