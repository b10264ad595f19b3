// One eye per grid square: the grey eye picture, rippling with the wave
// uniforms, printed in two inks (deep violet shadows, warm pale highlights)
// with a glowing violet iris, fading out towards the square's edges and
// darker towards the frame's edges.
#version 120

uniform float waveTime;
uniform float waveWidth;
uniform float waveHeight;
uniform float width;
uniform float height;
uniform float time;       // milliseconds
uniform sampler2D texture0;

varying vec2 square;

void main()
{
    vec2 local = square;
    float ripple = 0.015 * clamp(abs(waveHeight) * 0.01, 0.0, 1.0) + 0.004;
    local += ripple * vec2(sin(local.y * 12.0 * waveTime + time * 0.002),
                           cos(local.x * 10.0 + time * 0.0015 + waveWidth * 0.001));

    vec2 c = local - 0.5;
    float grey = texture2D(texture0, local).r;
    vec3 eye = mix(vec3(0.12, 0.04, 0.24), vec3(1.0, 0.94, 0.86), smoothstep(0.08, 0.85, grey));
    float iris = smoothstep(0.21, 0.12, length(c)) * smoothstep(0.035, 0.08, length(c));
    eye = mix(eye, vec3(0.55, 0.3, 1.0) * (0.6 + grey), iris * 0.8);
    float edge = smoothstep(0.5, 0.36, max(abs(c.x), abs(c.y)));
    // Eyes near the frame's edges sink into the dark a little.
    vec2 screen = gl_FragCoord.xy / vec2(width, height) - 0.5;
    eye *= 1.0 - 0.6 * dot(screen, screen);
    gl_FragColor = vec4(eye, edge * 0.9);
}
