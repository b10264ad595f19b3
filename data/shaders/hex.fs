// The logo's frame: the 3D picture with a faint honeycomb of light over it.
// With "effu" on, each hexagonal cell also takes on part of the colour at its
// centre, a soft mosaic that breathes with time.
#version 120

uniform float width;
uniform float height;
uniform float time;       // tenths of a second since the scene began
uniform float effu;
uniform sampler2D texture0;

const float SIZE = 14.0;  // cell radius in pixels

// Centre of the hexagonal cell holding p (pointy-top layout).
vec2 hex_centre(vec2 p)
{
    vec2 r = vec2(1.0, 1.7320508);
    vec2 a = mod(p, r) - 0.5 * r;
    vec2 b = mod(p - 0.5 * r, r) - 0.5 * r;
    return dot(a, a) < dot(b, b) ? p - a : p - b;
}

void main()
{
    vec2 size = vec2(width, height);
    vec2 uv = gl_FragCoord.xy / size;
    vec2 p = gl_FragCoord.xy / SIZE;
    vec2 centre = hex_centre(p);
    vec2 d = abs(p - centre);
    float dist = max(d.x, dot(d, vec2(0.5, 0.8660254)));  // 0.5 at the cell edge
    float edge = smoothstep(0.43, 0.5, dist);

    vec3 direct = texture2D(texture0, uv).rgb;
    vec3 cell = texture2D(texture0, centre * SIZE / size).rgb;
    float e = clamp(effu, 0.0, 1.0);
    float breathe = 0.5 + 0.5 * sin(time * 0.05);
    vec3 colour = mix(direct, cell, e * (0.25 + 0.2 * breathe));
    colour += edge * vec3(0.25, 0.55, 0.4) * (0.04 + 0.08 * e * breathe);
    colour += edge * cell * 0.25 * e;
    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
