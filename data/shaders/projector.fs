// A slide projector beaming its picture through a grid of windows: inside
// each window the picture, lit by a lamp that flickers cell by cell; around
// it a warm glow of spilled light. "alpha" is the beam's strength; as it
// grows over the scene the windows open wider, from a coarse dot matrix at
// the start to an almost whole picture.
//
// Per pixel only the window's shape is worked out; the lamp comes from the
// vertex shader, and the glow's fall-off is a power of a straight line
// instead of an exponential.
#version 120

uniform float width;
uniform float height;
uniform float alpha;
uniform sampler2D texture0;

varying vec2 cell;
varying float lamp;

void main()
{
    vec3 picture = texture2D(texture0, gl_FragCoord.xy / vec2(width, height)).rgb;

    // The window: a rounded rectangle that opens from 45 % to 95 % of its cell.
    float open = 0.45 + 0.5 * (1.0 - exp(-max(alpha, 0.0) / 3.0));
    vec2 d = abs(cell - 0.5) * 2.0;                   // 0 at the centre, 1 at the cell edge
    vec2 outside = max(d - open + 0.12, 0.0);
    float edge = length(outside) - 0.12;              // < 0 inside the window
    float window = smoothstep(0.06, -0.06, edge);
    // exp(-9 x) as (1 - 9 x / 8) ^ 8: the same glow within a few percent.
    float fall = max(1.0 - 1.125 * max(edge, 0.0), 0.0);
    fall *= fall;
    fall *= fall;
    float glow = fall * fall * (1.0 - window);

    vec3 warm = vec3(1.0, 0.86, 0.62) * 0.25;
    vec3 colour = picture * (lamp * window) + (picture + 0.1) * warm * glow;
    float strength = clamp(alpha, 0.0, 1.0);
    gl_FragColor = vec4(colour, 0.3 * strength * (window + 0.5 * glow));
}
