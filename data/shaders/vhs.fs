// The analogue-video look every frame goes through on its way to the window:
// a gentle tracking wobble, a slight colour fringe, grain, scanlines and a
// warm, soft-cornered tint. "effu" scales all of it: 0 passes the picture
// through untouched, 1 is the full tape look.
//
// The effect is written without branches and without sines per pixel: the
// software renderer runs both sides of a branch and pays dearly for sin, and
// this pass covers every pixel of every frame.
#version 120

uniform float width;
uniform float height;
uniform float time;       // tenths of a second since the scene began
uniform float effu;       // 0.0 clean, 1.0 full effect
uniform sampler2D texture0;

varying vec4 tape;        // from the vertex shader: sway, band position, tear seed, grain frame

// A cheap hash of a 2D point to 0..1 (fract arithmetic only).
float hash(vec2 p)
{
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}

// sin(x) for the sway's gentle wave, as a smooth triangle (close enough to
// the eye, much cheaper).
float wave(float x)
{
    float f = abs(fract(x * 0.15915494) * 2.0 - 1.0);  // 0..1..0 over one turn
    return f * f * (3.0 - 2.0 * f) * 2.0 - 1.0;
}

void main()
{
    vec2 size = vec2(width, height);
    vec2 uv = gl_FragCoord.xy / size;
    float e = clamp(effu, 0.0, 1.0);

    // Tracking: a slow sideways sway of the lines, and a thin band of badly
    // tracked lines that rolls up the picture every few seconds.
    float sway = wave(uv.y * 9.0 + time * 0.17) * tape.x;
    float band = smoothstep(0.035, 0.0, abs(uv.y - tape.y));
    float tear = band * (hash(vec2(floor(gl_FragCoord.y * 0.5), tape.z)) - 0.3) * 9.0;
    float shift = (sway + e * tear) / width;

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

    // Grain, changing every frame of tape, plus the band's snow.
    float grain = hash(gl_FragCoord.xy + vec2(tape.w, 3.0)) - 0.5;
    colour += e * (grain * 0.07 + band * 0.12 * hash(gl_FragCoord.yx + tape.zw));

    // Scanlines: every second line a little darker.
    float line = mod(floor(gl_FragCoord.y), 2.0);
    colour *= 1.0 - e * 0.16 * line;

    // Soft corners.
    vec2 c = uv - 0.5;
    colour *= 1.0 - e * 0.45 * dot(c, c);

    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
