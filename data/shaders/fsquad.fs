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
#version 120

uniform float width;
uniform float height;
uniform float time;       // tenths of a second
uniform float alpha;
uniform float gamma;
uniform float grid;
uniform float alphamode;
uniform sampler2D texture0;

float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(width, height);
    float zoom = clamp(grid, 0.0, 0.01);
    float weave = grid > 0.5 ? clamp(grid - 1.0, -1.0, 1.0) : 0.0;
    uv = 0.5 + (uv - 0.5) * (1.0 - zoom) + vec2(0.0, weave * 3.0 / height);
    vec4 picture = texture2D(texture0, uv);

    vec3 colour = picture.rgb;
    bool feedback = grid > 0.0 && grid <= 0.01;
    if (feedback) {
        // The feedback pass blends with (1 - src, 1 - dst): the target
        // settles where x = s(1 - s) + x(1 - x), at sqrt(s(1 - s)). Write
        // the s that settles at half the picture (the projection pass
        // doubles it again); darks settle slowly, which leaves the trails.
        vec3 half_picture = 0.5 * colour;
        colour = 0.5 - 0.5 * sqrt(max(1.0 - 4.0 * half_picture * half_picture, 0.0));
    } else {
        // A trace of film grain that changes every tenth of a second, so
        // stills never look frozen.
        colour += (hash(gl_FragCoord.xy + floor(time) * 7.31) - 0.5) * 0.03;
    }
    colour *= 1.0 + 0.25 * max(gamma, 0.0);
    // The gate's lamp dims a little when the film jumps.
    colour *= 1.0 - 0.08 * abs(weave);

    float a = alpha * mix(1.0, picture.a, clamp(alphamode, 0.0, 1.0));
    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), a);
}
