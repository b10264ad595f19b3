// The analogue-video look every frame goes through on its way to the window:
// a gentle tracking wobble, a slight colour fringe, grain, scanlines and a
// warm, soft-cornered tint. "effu" scales all of it: 0 passes the picture
// through untouched, 1 is the full tape look.
#version 120

uniform float width;
uniform float height;
uniform float time;       // tenths of a second since the scene began
uniform float effu;       // 0.0 clean, 1.0 full effect
uniform sampler2D texture0;

float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

void main()
{
    vec2 size = vec2(width, height);
    vec2 uv = gl_FragCoord.xy / size;
    float e = clamp(effu, 0.0, 1.0);
    if (e <= 0.0) {
        // Clean: the picture as it is, at the cost of one texture read.
        gl_FragColor = vec4(texture2D(texture0, uv).rgb, 1.0);
        return;
    }
    float t = time * 0.1;  // seconds

    // Tracking: a slow sideways sway of the lines, and a thin band of badly
    // tracked lines that rolls up the picture every few seconds.
    float sway = sin(uv.y * 9.0 + t * 1.7) * sin(t * 0.37) * 1.2;
    float band_y = fract(t * 0.11) * 1.3 - 0.15;
    float band = smoothstep(0.035, 0.0, abs(uv.y - band_y));
    float tear = band * (hash(vec2(floor(gl_FragCoord.y * 0.5), floor(t * 24.0))) - 0.3) * 9.0;
    float shift = e * (sway + tear) / width;

    // Chroma fringe: red and blue land a pixel or two apart, as on tape.
    float fringe = e * 1.6 / width;
    vec2 at = uv + vec2(shift, 0.0);
    vec3 colour;
    colour.r = texture2D(texture0, at + vec2(fringe, 0.0)).r;
    colour.g = texture2D(texture0, at).g;
    colour.b = texture2D(texture0, at - vec2(fringe, 0.0)).b;

    // Tape colour: slightly soft, warm and lifted blacks.
    vec3 warm = colour * vec3(1.04, 1.0, 0.9) + vec3(0.025, 0.018, 0.01);
    colour = mix(colour, warm, e);

    // Grain, changing every frame of tape (30 per second), plus the band's snow.
    float grain = hash(gl_FragCoord.xy + vec2(floor(t * 30.0) * 17.0, 3.0)) - 0.5;
    colour += e * (grain * 0.07 + band * 0.12 * hash(gl_FragCoord.yx + t));

    // Scanlines: every second line a little darker.
    float line = mod(floor(gl_FragCoord.y), 2.0);
    colour *= 1.0 - e * 0.16 * line;

    // Soft corners.
    vec2 c = uv - 0.5;
    colour *= 1.0 - e * 0.45 * dot(c, c);

    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
