// Eye layers: grid squares, drawn twice their size about their centres,
// ripple in depth as a slow wave runs through the layer; the square's own
// 0..1 coordinates go to the fragment shader.
#version 120

uniform float waveTime;
uniform float waveWidth;
uniform float waveHeight;
uniform float time;

varying vec2 square;

void main()
{
    vec4 v = gl_Vertex;
    vec2 corner = floor(v.xy / 10.0 + 0.05) * 10.0;
    square = v.xy - corner;
    v.xy = corner + 0.5 + (v.xy - corner - 0.5) * 2.0;
    float amplitude = clamp(waveHeight * 0.01, -1.0, 1.0) * 2.0;
    v.z += amplitude * sin(v.x * 0.05 * waveTime + time * 0.0003 + v.y * 0.03 + waveWidth * 0.0001);
    gl_Position = gl_ModelViewProjectionMatrix * v;
}
