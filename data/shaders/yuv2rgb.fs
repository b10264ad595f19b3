// The video pass: one decoded frame's three planes (luma, Cb, Cr; the chroma
// planes at their own, possibly subsampled, size) converted to RGB with the
// ITU-R BT.601 studio-range matrix. The frame fills the target: texture
// coordinates come from the window position over "width" x "height", with
// the frame's first row at the top. The target is 8-bit, so writing clamps.
//
// The luma is read filtered; each chroma sample is fetched as it is, without
// filtering, the way a player upsamples subsampled chroma by repeating it:
// two filtered reads would cost as much as the rest of the pass.
#version 130

uniform float width;
uniform float height;
uniform sampler2D y_tex;
uniform sampler2D u_tex;
uniform sampler2D v_tex;

void main()
{
    vec2 uv = gl_FragCoord.xy * vec2(1.0 / width, -1.0 / height) + vec2(0.0, 1.0);
    float y = texture2D(y_tex, uv).r * 1.164 - 1.164 * 16.0 / 255.0;
    ivec2 chroma = ivec2(uv * vec2(textureSize(u_tex, 0)));
    float u = texelFetch(u_tex, chroma, 0).r - 128.0 / 255.0;
    float v = texelFetch(v_tex, chroma, 0).r - 128.0 / 255.0;
    gl_FragColor = vec4(y + 1.596 * v,
                        y - 0.391 * u - 0.813 * v,
                        y + 2.018 * u,
                        1.0);
}
