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
// The software renderer runs every instruction for every pixel, both sides
// of a choice included, and a texture read costs more than all the
// arithmetic here; so this makes three reads, each a plain fetch of one
// texel (no filtering): the pixel itself, the feedback's source (in the
// composition the pixel again) and the room (in the feedback unused).
#version 120
#extension GL_EXT_gpu_shader4 : enable

uniform float width;
uniform float height;
uniform sampler2D texture0;
uniform sampler2D texture1;

flat varying vec4 turn;    // columns of the feedback's turn (none in the composition)
flat varying vec4 scales;  // the room's texels per pixel, 1 / height, 1 in the feedback
flat varying float grain_seed;

// Interleaved gradient noise: grain without trigonometry.
float grain(vec2 p)
{
    return fract(52.9829189 * fract(dot(p, vec2(0.06711056, 0.00583715))));
}

void main()
{
    vec4 here = texelFetch2D(texture0, ivec2(gl_FragCoord.xy), 0);
    vec2 half_size = 0.5 * vec2(width, height);
    vec2 centred = gl_FragCoord.xy - half_size;
    vec2 from = half_size + mat2(turn.xy, turn.zw) * centred;

    // Feedback: red and blue linger, so the trails turn violet.
    vec3 wanted = texelFetch2D(texture0, ivec2(from), 0).rgb * vec3(0.9, 0.84, 0.93);
    // (The 8-bit target clamps the colour to 0..1 before it blends.)
    vec4 faded = vec4((wanted - here.rgb * here.rgb) * (1.0 / max(here.a, 0.05)), 1.0 - here.a);

    // Composition: faint trails sink into the dark, the eyes stay bright;
    // the room, mostly grey and tinted violet, shows through the dark.
    vec3 eyes = here.rgb * smoothstep(0.0, 0.8, here.rgb);
    vec3 room = texelFetch2D(texture1, ivec2(gl_FragCoord.xy * scales.xy), 0).rgb;
    float grey = dot(room, vec3(0.3, 0.55, 0.15));
    room = mix(vec3(grey), room, 0.75) * vec3(0.72, 0.64, 0.85);
    vec3 colour = 1.0 - (1.0 - eyes) * (1.0 - room);
    colour *= 1.0 - 0.55 * scales.z * scales.z * dot(centred, centred);
    colour += (grain(gl_FragCoord.xy + grain_seed) - 0.5) * 0.05;

    gl_FragColor = mix(vec4(colour, 1.0), faded, scales.w);
}
