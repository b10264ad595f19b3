// General full-screen picture pass. "gamma" brightens (0 leaves the picture
// as it is), "grid" zooms the picture in very slightly (feedback passes use
// it for a slow drift), "alpha" is the output alpha, multiplied by the
// picture's own alpha when "alphamode" is 1 (for overlays with transparency).
#version 120

uniform float width;
uniform float height;
uniform float time;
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
    float zoom = clamp(grid, -1.0, 1.0) * 0.02;
    uv = 0.5 + (uv - 0.5) * (1.0 - zoom);
    vec4 picture = texture2D(texture0, uv);

    vec3 colour = pow(picture.rgb, vec3(1.0 / (1.0 + max(gamma, 0.0) * 0.25)));
    // A trace of film grain, so stills never look frozen.
    colour += (hash(gl_FragCoord.xy + fract(time * 0.01) * 91.0) - 0.5) * 0.025;

    float a = alpha * mix(1.0, picture.a, clamp(alphamode, 0.0, 1.0));
    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), a);
}
