// One eye per grid square: the grey eye picture, rippling with the wave
// uniforms, its iris tinted violet, fading out towards the square's edges.
#version 120

uniform float waveTime;
uniform float waveWidth;
uniform float waveHeight;
uniform float width;
uniform float height;
uniform float time;       // milliseconds
uniform sampler2D texture0;

varying vec2 object_xy;

void main()
{
    vec2 local = object_xy - floor(object_xy / 10.0) * 10.0;
    float ripple = 0.015 * clamp(abs(waveHeight) * 0.01, 0.0, 1.0) + 0.004;
    local += ripple * vec2(sin(local.y * 12.0 * waveTime + time * 0.002),
                           cos(local.x * 10.0 + time * 0.0015 + waveWidth * 0.001));

    vec2 c = local - 0.5;
    vec3 eye = texture2D(texture0, local).rgb;
    float iris = smoothstep(0.2, 0.1, length(c));
    eye = mix(eye, eye * vec3(0.85, 0.6, 1.15), iris) * 1.15;
    float edge = smoothstep(0.5, 0.38, max(abs(c.x), abs(c.y)));
    gl_FragColor = vec4(eye, edge * 0.85);
}
