// The video pass: one decoded frame's three planes (luma, Cb, Cr; the chroma
// planes at their own, possibly subsampled, size) converted to RGB with the
// ITU-R BT.601 studio-range matrix. The frame fills the target: texture
// coordinates come from the window position over "width" x "height", with
// the frame's first row at the top.
#version 120

uniform float width;
uniform float height;
uniform sampler2D y_tex;
uniform sampler2D u_tex;
uniform sampler2D v_tex;

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(width, height);
    uv.y = 1.0 - uv.y;
    float y = 1.164 * (texture2D(y_tex, uv).r - 16.0 / 255.0);
    float u = texture2D(u_tex, uv).r - 128.0 / 255.0;
    float v = texture2D(v_tex, uv).r - 128.0 / 255.0;
    vec3 rgb = vec3(y + 1.596 * v,
                    y - 0.391 * u - 0.813 * v,
                    y + 2.018 * u);
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0);
}
