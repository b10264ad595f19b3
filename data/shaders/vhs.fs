// The analogue-video look every frame goes through on its way to the window:
// a gentle tracking wobble, a slight colour fringe, grain, scanlines and a
// warm, soft-cornered tint. "effu" scales all of it: 0 passes the picture
// through untouched, 1 is the full tape look.
//
// This pass covers every pixel of every frame, loading screen included, and
// the software renderer runs every instruction of it for every pixel
// whatever "effu" is (both sides of a branch, too), so it is kept to few
// instructions: one texture read, a two-step hash, no sines, what depends
// on the time alone from the vertex shader, and the tint, lift, scanlines
// and corners folded into one multiply-add. The window is 8-bit, so
// writing clamps the colour.
#version 120

uniform float width;
uniform float height;
uniform float effu;       // 0.0 clean, 1.0 full effect
uniform sampler2D texture0;

varying vec4 tape;        // from the vertex shader: sway, band row, tear seed, grain frame
varying vec2 tear_phase;  // sway phase, tear size

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(width, height);
    float e = clamp(effu, 0.0, 1.0);

    // Tracking: the lines sway sideways in a slow triangle wave down the
    // picture, and a thin band of badly tracked lines rolls up it every few
    // seconds, its pairs of lines torn sideways by different amounts.
    float sway = (abs(fract(uv.y * 1.43 + tear_phase.x) - 0.5) * 4.0 - 1.0) * tape.x;
    float band = max(0.0, 1.0 - abs(gl_FragCoord.y - tape.y) * (28.0 / height));
    float tear = band * (fract(floor(gl_FragCoord.y * 0.5) * 0.618034 + tape.z) - 0.3) * tear_phase.y;
    vec3 picture = texture2D(texture0, vec2(uv.x + sway + tear, uv.y)).rgb;

    // Chroma fringe: red pushed a pixel one way, green and blue the other.
    // The picture's step to the next pixel (the pixel pair's difference)
    // stands in for a second read a pixel to each side.
    vec3 step = dFdx(picture) * e;
    vec3 colour = picture + vec3(step.r, -step.gb);

    // Grain changing every frame of tape: a fract of a slanted ramp across
    // the pixels, scrambled by squaring it into a fast-turning fract.
    float h = fract(dot(gl_FragCoord.xy, vec2(0.0671106, 0.00583715)) + tape.w);
    float grain = fract(h * h * 4375.85) - 0.5;

    // Tape colour (slightly warm, lifted blacks), the grain with snow in
    // the band, every second line a little darker, and soft corners.
    vec2 c = uv - 0.5;
    float shade = 1.0 - e * (0.32 * fract(gl_FragCoord.y * 0.5) - 0.08 + 0.45 * dot(c, c));
    vec3 gain = vec3(1.0) + e * vec3(0.04, 0.0, -0.1);
    vec3 lift = e * (vec3(0.025, 0.018, 0.01) + grain * (0.07 + band * 0.12) + band * 0.06);
    gl_FragColor = vec4((colour * gain + lift) * shade, 1.0);
}
