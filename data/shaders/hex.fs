// The logo's frame: the 3D picture (texture0) on a dim violet honeycomb,
// with a little tape grain and soft corners. With "effu" on (from the
// logo's first step) the picture is seen through the honeycomb: each cell
// takes on part of the colour at its centre and its walls glow with it, a
// mosaic that breathes with time.
#version 120

uniform float width;
uniform float height;
uniform float time;  // tenths of a second since the scene began
uniform float effu;
uniform sampler2D texture0;

varying float breathe;  // 0..1, slowly with time

// Centre of the hexagonal cell holding p (pointy-top cells of unit size).
vec2 hex_centre(vec2 p)
{
    vec2 r = vec2(1.0, 1.7320508);
    vec2 a = mod(p, r) - 0.5 * r;
    vec2 b = mod(p - 0.5 * r, r) - 0.5 * r;
    return dot(a, a) < dot(b, b) ? p - a : p - b;
}

// Interleaved gradient noise: grain without trigonometry.
float grain(vec2 p)
{
    return fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715))));
}

void main()
{
    vec2 size = vec2(width, height);
    vec2 uv = gl_FragCoord.xy / size;
    float cell_size = height / 24.0;  // cells per picture height, whatever the window size
    vec2 p = gl_FragCoord.xy / cell_size;
    vec2 centre = hex_centre(p);
    vec2 d = abs(p - centre);
    float dist = max(d.x, dot(d, vec2(0.5, 0.8660254)));  // 0.5 at the cell wall
    float wall = smoothstep(0.42, 0.5, dist);

    vec3 direct = texture2D(texture0, uv).rgb;
    vec3 cell = texture2D(texture0, centre * cell_size / size).rgb;
    float e = clamp(effu, 0.0, 1.0);

    vec3 colour = mix(direct, cell, e * (0.2 + 0.2 * breathe));
    colour += e * wall * cell * (0.35 + 0.3 * breathe);

    // Where the logo is not: a dark violet honeycomb, brighter towards the top.
    float empty = 1.0 - smoothstep(0.01, 0.08, max(max(direct.r, direct.g), direct.b));
    vec3 backdrop = mix(vec3(0.015, 0.01, 0.03), vec3(0.06, 0.035, 0.1), uv.y);
    colour += empty * (backdrop + wall * vec3(0.07, 0.045, 0.12) * (0.6 + 0.4 * breathe));

    vec2 c = (uv - 0.5) * vec2(width / height, 1.0);
    colour *= 1.0 - 0.35 * dot(c, c);
    colour += (grain(gl_FragCoord.xy + floor(time * 3.0) * 13.0) - 0.5) * 0.035;
    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
