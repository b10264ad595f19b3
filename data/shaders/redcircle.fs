// A red ring in every grid square, with the eye picture glowing through it
// and fading towards the ring's centre; outside the ring the square is clear.
#version 120

uniform float width;
uniform float height;
uniform sampler2D texture0;

varying vec2 object_xy;

void main()
{
    vec2 local = object_xy - floor(object_xy / 10.0) * 10.0;
    float r = length(local - 0.5) * 2.0;  // 0 at the centre, 1 at the edge midpoints
    float ring = smoothstep(0.06, 0.0, abs(r - 0.82));
    float disc = smoothstep(0.86, 0.8, r);
    if (ring + disc <= 0.001) discard;

    vec3 eye = texture2D(texture0, local).rgb;
    vec3 colour = vec3(0.95, 0.08, 0.05) * ring + eye * vec3(0.8, 0.12, 0.1) * disc * 0.6;
    gl_FragColor = vec4(colour, max(ring, disc * 0.35));
}
