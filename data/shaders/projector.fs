// A slide projector beaming the picture through the dot grid: each grid
// square shows the part of the picture behind it, with a soft, flickering
// edge of light. "alpha" is the strength of the beam.
#version 120

uniform float width;
uniform float height;
uniform float time;       // milliseconds
uniform float alpha;
uniform sampler2D texture0;

varying vec2 object_xy;

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(width, height);
    vec2 local = object_xy - floor(object_xy / 10.0) * 10.0;  // 0..1 inside a square
    vec2 edge = min(local, 1.0 - local);
    float light = smoothstep(0.0, 0.12, min(edge.x, edge.y));
    float flicker = 0.92 + 0.08 * sin(time * 0.031) * sin(time * 0.017);

    vec3 colour = texture2D(texture0, uv).rgb * flicker * vec3(1.05, 1.0, 0.92);
    gl_FragColor = vec4(colour * light, clamp(alpha, 0.0, 1.0) * light);
}
