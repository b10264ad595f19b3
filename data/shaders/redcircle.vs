// Dot-grid pass. The grid spins 50 degrees from one frame to the next (at 60
// frames per second), so every grid square becomes a comet: a head at the
// square's centre and a tail along the arc it has just travelled round the
// grid's centre. The quad is stretched over that arc (a rectangle along its
// chord, as deep as its bulge); the fragment shader cuts the comet out of it.
#version 120
#extension GL_EXT_gpu_shader4 : enable

uniform float height;

varying vec2 grid_xy;     // the point in the grid plane
varying vec2 head;        // the comet's head: the square's centre
varying vec2 out_dir;     // from the grid's centre through the head
varying float distance;   // from the eye, in eye units
flat varying float fibre_lod;  // the eye picture's mip level for the fibres

const float ARC = 0.9;     // the tail, radians behind the head
const float HALF = 0.55;   // the comet's half width, grid units

void main()
{
    vec2 corner = floor(gl_Vertex.xy / 10.0 + 0.05) * 10.0;  // the square's lower-left corner
    vec2 local = gl_Vertex.xy - corner;                       // 0 or 1 at the vertices
    head = corner + 0.5;
    float radius = length(head);
    out_dir = head / radius;
    vec2 ahead = vec2(-out_dir.y, out_dir.x);  // the grid turns counter-clockwise

    // The arc from ARC behind the head up to the head: its chord's middle
    // direction and the chord itself.
    float s = sin(0.5 * ARC), c = cos(0.5 * ARC);
    vec2 middle = c * out_dir - s * ahead;
    vec2 chord = s * out_dir + c * ahead;
    float inner = radius * c - HALF, outer = radius + HALF;
    float half_chord = radius * s + HALF;
    grid_xy = middle * mix(inner, outer, local.y) + chord * mix(-half_chord, half_chord, local.x);

    vec4 eye = gl_ModelViewMatrix * vec4(grid_xy, 0.0, 1.0);
    distance = length(eye.xyz);
    gl_Position = gl_ProjectionMatrix * eye;
    // The fibres are read round a ring of the picture about as many texels
    // long as the ring is pixels on screen at 1280 x 720 and 150 units;
    // one level coarser per halving of the window or of the size.
    fibre_lod = clamp(floor(log2(720.0 / height * distance / 150.0) + 0.5), 0.0, 4.0);
}
