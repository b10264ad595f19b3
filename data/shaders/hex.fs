// The logo's frame: the 3D picture (texture0) on a dim violet honeycomb,
// with a little tape grain and soft corners. With "effu" on (from the
// logo's first step) the picture is seen through the honeycomb: each cell
// takes on part of the colour at its centre and its walls glow with it, a
// mosaic that breathes with time.
//
// The software renderer runs every instruction for every pixel, and a
// texture read costs more than the arithmetic here: the picture is read
// twice (the pixel and its cell's centre), each a plain fetch of one texel.
#version 120
#extension GL_EXT_gpu_shader4 : enable

uniform float width;
uniform float height;
uniform sampler2D texture0;

flat varying vec4 mosaic;
flat varying vec4 wall_colour;

// Interleaved gradient noise: grain without trigonometry.
float grain(vec2 p)
{
    return fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715))));
}

void main()
{
    // The nearer of the two candidate centres of pointy-top cells of unit
    // size (rows 1.732 apart, every other row shifted by half a cell).
    const vec2 r = vec2(1.0, 1.7320508);
    vec2 cells = gl_FragCoord.xy * mosaic.w * vec2(1.0, 0.57735027);  // in cell widths and row pairs
    vec2 a = (fract(cells) - 0.5) * r;
    vec2 b = (fract(cells - 0.5) - 0.5) * r;
    vec2 to_centre = dot(a, a) < dot(b, b) ? a : b;
    vec2 d = abs(to_centre);
    float dist = max(d.x, dot(d, vec2(0.5, 0.8660254)));  // 0.5 at the cell wall
    float wall = smoothstep(0.42, 0.5, dist);

    vec3 direct = texelFetch2D(texture0, ivec2(gl_FragCoord.xy), 0).rgb;
    // A cell cut by the window's edge takes the colour at the edge.
    vec2 centre = clamp(gl_FragCoord.xy - to_centre * wall_colour.w, vec2(0.5), vec2(width, height) - 0.5);
    vec3 cell = texelFetch2D(texture0, ivec2(centre), 0).rgb;

    vec3 colour = mix(direct, cell, mosaic.x) + wall * mosaic.y * cell;

    // Where the logo is not: the dark violet honeycomb.
    float empty = 1.0 - smoothstep(0.01, 0.08, max(max(direct.r, direct.g), direct.b));
    vec3 backdrop = mix(vec3(0.015, 0.01, 0.03), vec3(0.06, 0.035, 0.1), gl_FragCoord.y * mosaic.w / 24.0);
    colour += empty * (backdrop + wall * wall_colour.rgb);

    vec2 centred = (gl_FragCoord.xy - 0.5 * vec2(width, height)) * (mosaic.w / 24.0);  // in picture heights
    colour *= 1.0 - 0.35 * dot(centred, centred);
    colour += (grain(gl_FragCoord.xy + mosaic.z) - 0.5) * 0.035;
    gl_FragColor = vec4(colour, 1.0);  // the 8-bit target clamps to 0..1
}
