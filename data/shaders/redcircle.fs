// A red disc in every grid square: far away the spinning grid leaves trails
// of red dots that draw circles; close up each disc shows the eye picture
// glowing through a darker red rim.
#version 120

uniform float width;
uniform float height;
uniform sampler2D texture0;

varying vec2 object_xy;

void main()
{
    vec2 local = object_xy - floor(object_xy / 10.0) * 10.0;
    float r = length(local - 0.5) * 2.0;  // 0 at the centre, 1 at the edge midpoints
    float disc = smoothstep(1.0, 0.9, r);
    if (disc <= 0.001) discard;

    vec3 eye = texture2D(texture0, local).rgb;
    float rim = smoothstep(0.55, 0.85, r);
    vec3 colour = mix(vec3(1.0, 0.25, 0.15) * (0.5 + 0.8 * eye.r), vec3(0.75, 0.02, 0.04), rim);
    gl_FragColor = vec4(colour, disc * 0.9);
}
