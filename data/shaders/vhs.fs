// The analogue-video look every frame goes through on its way to the window:
// a gentle tracking wobble, a slight colour fringe, grain, scanlines and a
// warm, soft-cornered tint. "effu" scales all of it: 0 passes the picture
// through untouched, 1 is the full tape look.
//
// This pass covers every pixel of every frame, loading screen included, and
// the software renderer runs every instruction of it for every pixel
// whatever "effu" is (both sides of a branch, too), so it is kept to few
// instructions: two texture reads, one hash, no sines, and the tint, lift,
// scanlines and corners folded into one multiply-add.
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

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(width, height);
    float e = clamp(effu, 0.0, 1.0);

    // Tracking: the lines sway sideways in a slow triangle wave down the
    // picture, and a thin band of badly tracked lines rolls up it every few
    // seconds, its pairs of lines torn sideways by different amounts.
    float sway = (abs(fract(uv.y * 1.43 + time * 0.027) * 2.0 - 1.0) * 2.0 - 1.0) * tape.x;
    float band = max(0.0, 1.0 - abs(uv.y - tape.y) * 28.0);
    float tear = band * (fract(floor(gl_FragCoord.y * 0.5) * 0.618034 + tape.z * 0.1372) - 0.3) * 9.0;
    float x = uv.x + (sway + e * tear) / width;

    // Chroma fringe: red lands a pixel to one side, green and blue to the other.
    float fringe = e / width;
    vec3 colour;
    colour.r = texture2D(texture0, vec2(x + fringe, uv.y)).r;
    colour.gb = texture2D(texture0, vec2(x - fringe, uv.y)).gb;

    // Tape colour (slightly warm, lifted blacks), grain changing every frame
    // of tape with snow in the band, every second line a little darker, and
    // soft corners.
    float grain = hash(gl_FragCoord.xy + vec2(tape.w, 3.0)) - 0.5;
    vec2 c = uv - 0.5;
    float shade = 1.0 - e * (0.32 * fract(gl_FragCoord.y * 0.5) - 0.08 + 0.45 * dot(c, c));
    vec3 gain = vec3(1.0) + e * vec3(0.04, 0.0, -0.1);
    vec3 lift = e * (vec3(0.025, 0.018, 0.01) + grain * (0.07 + band * 0.12) + band * 0.06);
    gl_FragColor = vec4(clamp((colour * gain + lift) * shade, 0.0, 1.0), 1.0);
}
