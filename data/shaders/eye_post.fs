// The eye scene's composition: the feedback image (texture0), drawn with a
// slow swirl towards the centre, over the room picture (texture1), like
// light from a projector falling on a wall. As the feedback pass it blends
// with alpha 0.85, which lets the previous image fade away slowly.
#version 120

uniform float width;
uniform float height;
uniform float time;       // milliseconds since the scene began
uniform sampler2D texture0;
uniform sampler2D texture1;

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(width, height);
    vec2 c = uv - 0.5;
    float angle = 0.004 * sin(time * 0.0003);
    vec2 swirl = mat2(cos(angle), -sin(angle), sin(angle), cos(angle)) * c * 0.995 + 0.5;

    vec3 feedback = texture2D(texture0, swirl).rgb;
    vec3 room = texture2D(texture1, uv).rgb * vec3(0.75, 0.68, 0.85);
    vec3 colour = 1.0 - (1.0 - feedback) * (1.0 - room * 0.6);  // screen blend
    gl_FragColor = vec4(colour, 0.85);
}
