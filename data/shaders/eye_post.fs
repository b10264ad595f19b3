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
//
// The software renderer runs both sides of any branch, so both results are
// computed and one is chosen at the end; each pass points the other's
// texture read at a place that costs nothing (the same pixel, or one texel).
#version 120

uniform float width;
uniform float height;
uniform float time;  // milliseconds since the scene began
uniform sampler2D texture0;
uniform sampler2D texture1;

varying float feedback;  // 1 in the feedback pass, 0 in the composition
varying vec2 swirl;      // cos and sin of the feedback's turn, per frame

// Interleaved gradient noise: grain without trigonometry.
float grain(vec2 p)
{
    return fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715))));
}

void main()
{
    vec2 size = vec2(width, height);
    vec2 uv = gl_FragCoord.xy / size;
    vec2 c = (uv - 0.5) * vec2(width / height, 1.0);
    vec4 here = texture2D(texture0, uv);

    // Feedback: read from a little nearer the middle, turned.
    vec2 turned = mat2(swirl.x, swirl.y, -swirl.y, swirl.x) * c * 0.982;
    vec2 from = mix(uv, turned * vec2(height / width, 1.0) + 0.5, feedback);
    vec3 wanted = texture2D(texture0, from).rgb * vec3(0.9, 0.84, 0.93);  // red and blue linger: trails turn violet
    vec4 faded = vec4(clamp((wanted - here.rgb * here.rgb) / max(here.a, 0.05), 0.0, 1.0), 1.0 - here.a);

    // Composition: faint trails sink into the dark, the eyes stay bright.
    vec3 eyes = here.rgb * smoothstep(0.0, 0.8, here.rgb);
    vec3 room = texture2D(texture1, mix(uv, vec2(0.5), feedback), -16.0).rgb;
    float grey = dot(room, vec3(0.3, 0.55, 0.15));
    room = mix(vec3(grey), room, 0.75) * vec3(0.72, 0.64, 0.85);
    vec3 colour = 1.0 - (1.0 - eyes) * (1.0 - room);
    colour *= 1.0 - 0.55 * dot(c, c);
    colour += (grain(gl_FragCoord.xy + floor(time * 0.03) * 7.0) - 0.5) * 0.05;

    gl_FragColor = mix(vec4(colour, 1.0), faded, feedback);
}
