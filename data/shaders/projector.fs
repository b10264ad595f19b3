// A slide projector beaming its picture through a grid of windows: inside
// each window the picture, lit by a lamp that flickers cell by cell; around
// it a warm glow of spilled light. "alpha" is the beam's strength; as it
// grows over the scene the windows open wider, from a coarse dot matrix at
// the start to an almost whole picture.
#version 120

uniform float width;
uniform float height;
uniform float time;       // milliseconds
uniform float alpha;
uniform sampler2D texture0;

varying vec2 cell;
varying vec2 cell_id;

float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(width, height);
    vec3 picture = texture2D(texture0, uv).rgb;

    // The window: a rounded rectangle that opens from 45 % to 95 % of its cell.
    float open = 0.45 + 0.5 * (1.0 - exp(-max(alpha, 0.0) / 3.0));
    vec2 d = abs(cell - 0.5) * 2.0;                   // 0 at the centre, 1 at the cell edge
    vec2 outside = max(d - open + 0.12, 0.0);
    float edge = length(outside) - 0.12;              // < 0 inside the window
    float window = smoothstep(0.06, -0.06, edge);
    float glow = exp(-max(edge, 0.0) * 9.0) * (1.0 - window);

    // Each cell's lamp flickers on its own, 25 times a second.
    float beat = floor(time / 40.0);
    float lamp = 0.88 + 0.12 * hash(cell_id + vec2(beat, 0.37 * beat));

    vec3 warm = vec3(1.0, 0.86, 0.62);
    vec3 colour = picture * lamp * window + (picture + 0.1) * warm * glow * 0.25;
    float strength = clamp(alpha, 0.0, 1.0);
    gl_FragColor = vec4(colour, 0.3 * strength * (window + 0.5 * glow));
}
