// One eye per grid square: the grey eye picture inside an almond-shaped lid,
// its iris slightly tinted violet, rippling with the wave uniforms.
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
    float lid = 0.5 - 1.6 * c.x * c.x;  // half-height of the almond at this x
    float inside = smoothstep(0.02, -0.02, abs(c.y) - lid * 0.6);
    if (inside <= 0.001) discard;

    vec3 eye = texture2D(texture0, local).rgb;
    float iris = smoothstep(0.2, 0.1, length(c));
    eye = mix(eye, eye * vec3(0.85, 0.6, 1.15), iris);
    gl_FragColor = vec4(eye, inside * 0.85);
}
