// The eye scene's two full-screen passes.
//
// Feedback (into fb, texture0 a copy of fb taken just before): the previous
// picture drifts outwards with a slow swirl and fades, so the eyes leave
// streaming trails. The pass is blended as (1 - source alpha) x source +
// destination x destination; since texture0 holds the destination, the pass
// writes exactly what makes the result the faded picture, and keeps the
// destination's alpha (the eye layers blend against it).
//
// Composition (into the scene image, unblended): the eyes and the flash
// colour of fb over the room picture (texture1), like light thrown on the
// wall of a dark room, with a little tape grain.
#version 120

uniform float width;
uniform float height;
uniform float time;  // milliseconds since the scene began
uniform sampler2D texture0;
uniform sampler2D texture1;

varying float feedback;

float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
}

void main()
{
    vec2 size = vec2(width, height);
    vec2 uv = gl_FragCoord.xy / size;
    vec2 c = (uv - 0.5) * vec2(width / height, 1.0);

    if (feedback > 0.5) {
        vec4 dst = texture2D(texture0, uv);
        float angle = 0.012 * sin(time * 0.00045);
        vec2 turned = mat2(cos(angle), sin(angle), -sin(angle), cos(angle)) * c * 0.982;
        vec3 drifted = texture2D(texture0, turned * vec2(height / width, 1.0) + 0.5).rgb;
        vec3 wanted = drifted * vec3(0.9, 0.84, 0.93);  // red and blue linger: trails turn violet
        float keep = max(dst.a, 0.05);
        gl_FragColor = vec4(clamp((wanted - dst.rgb * dst.rgb) / keep, 0.0, 1.0), 1.0 - dst.a);
        return;
    }

    // Faint trails sink into the dark, the eyes themselves stay bright.
    vec3 eyes = texture2D(texture0, uv).rgb;
    eyes *= smoothstep(0.0, 0.8, eyes);
    vec3 room = texture2D(texture1, uv).rgb;
    float grey = dot(room, vec3(0.3, 0.55, 0.15));
    room = mix(vec3(grey), room, 0.75) * vec3(0.85, 0.75, 1.0) * 0.85;
    vec3 colour = 1.0 - (1.0 - eyes) * (1.0 - room);
    colour *= 1.0 - 0.55 * dot(c, c);
    colour += (hash(gl_FragCoord.xy + floor(time * 0.03) * 7.0) - 0.5) * 0.05;
    gl_FragColor = vec4(clamp(colour, 0.0, 1.0), 1.0);
}
