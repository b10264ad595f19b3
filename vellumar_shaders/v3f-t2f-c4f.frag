// Console text: the style's colour, with the glyph's coverage from the atlas
// (a single-channel GL_ALPHA texture) as its opacity. The look is an old
// green phosphor screen: the colour leans a little further into green, every
// other row of pixels is slightly darker like the lines of a monitor, and the
// soft edges of thin strokes get a touch more opacity so they stay lit.
#version 120

uniform sampler2D texture;

varying vec2 v_tex_coord;
varying vec4 v_color;

void main()
{
    float coverage = texture2D(texture, v_tex_coord).a;
    float glow = mix(coverage, sqrt(coverage), 0.35);
    float scanline = mod(floor(gl_FragCoord.y), 2.0) < 1.0 ? 0.85 : 1.0;
    vec3 phosphor = v_color.rgb * vec3(0.85, 1.2, 0.85);
    gl_FragColor = vec4(min(phosphor, 1.0) * scanline, v_color.a * glow);
}
