// The full-screen picture pass that several scenes share.
//   "gamma"     exposure: the picture is brightened by 1 + gamma / 4 (0
//               shows it as it is).
//   "grid"      small values (above 0, up to 0.01) mark the feedback pass:
//               the picture is zoomed in by that much, so what is fed back
//               through the pass streams outwards, and the output is shaped
//               for that pass's blending (see below). Values around 1 (the
//               projection pass) shake the picture like film in a projector
//               gate, by how far they stray from 1. 0 does neither.
//   "alpha"     the output alpha, times the picture's own alpha when
//   "alphamode" is 1 (for pictures with transparency).
//
// The software renderer runs every instruction for every pixel, both sides
// of a choice included, so what depends only on the uniforms is gathered
// into a few numbers first (the compiled code works those out once per block
// of pixels), and the per-pixel part is kept short: one read, a two-step
// fract hash, one square root. The targets are 8-bit, so writing clamps the colour.
#version 120

uniform float width;
uniform float height;
uniform float time;       // tenths of a second
uniform float alpha;
uniform float gamma;
uniform float grid;
uniform float alphamode;
uniform sampler2D texture0;

void main()
{
    // The zoom about the centre and the gate's jump, as one scale and offset
    // of the window position.
    float zoom = clamp(grid, 0.0, 0.01);
    float weave = grid > 0.5 ? clamp(grid - 1.0, -1.0, 1.0) : 0.0;
    vec2 scale = (1.0 - zoom) / vec2(width, height);
    vec2 offset = vec2(0.5 * zoom, 0.5 * zoom + weave * 3.0 / height);
    vec4 picture = texture2D(texture0, gl_FragCoord.xy * scale + offset);

    // The feedback pass blends with (1 - src, 1 - dst): the target settles
    // where x = s(1 - s) + x(1 - x), at sqrt(s(1 - s)). Write the s that
    // settles at half the picture (the projection pass doubles it again);
    // darks settle slowly, which leaves the trails. The other passes get a
    // trace of film grain that changes every tenth of a second, so stills
    // never look frozen. Both are worked out and weighed by uniforms
    // (feedback or not, exposure, the lamp) instead of chosen.
    float feedback = grid > 0.0 && grid <= 0.01 ? 1.0 : 0.0;
    float exposure = (1.0 + 0.25 * max(gamma, 0.0)) * (1.0 - 0.08 * abs(weave));  // the lamp dims when the film jumps
    vec3 settled = 0.5 - 0.5 * sqrt(1.0 - picture.rgb * picture.rgb);
    float h = fract(dot(gl_FragCoord.xy, vec2(0.0671106, 0.00583715)) + fract(floor(time) * 0.618034));
    float grain = fract(h * h * 4375.85) - 0.5;
    vec3 colour = (picture.rgb + grain * 0.03) * ((1.0 - feedback) * exposure) + settled * (feedback * exposure);

    float a = alpha * mix(1.0, picture.a, clamp(alphamode, 0.0, 1.0));
    gl_FragColor = vec4(colour, a);
}
