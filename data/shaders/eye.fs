// One eye per grid square: the grey eye picture, rippling with the wave
// uniforms, printed in two inks (deep violet shadows, warm pale highlights)
// with a glowing violet iris, fading out towards the square's edges and
// darker towards the frame's edges.
//
// The picture is read from the one mip level the vertex shader picked for
// the square: on the software renderer a read that works out its own level
// and blends two levels costs more than everything else here together.
#version 120
#extension GL_EXT_gpu_shader4 : enable
#extension GL_ARB_shader_texture_lod : enable

uniform sampler2D texture0;

varying vec2 square;
varying float shade;
flat varying vec4 ripple;
flat varying float picture_lod;

// sin(2 pi t) within a few per cent: two parabolas, no trigonometry.
vec2 wave(vec2 t)
{
    vec2 x = fract(t) * 2.0 - 1.0;  // -1..1 over one turn
    return -4.0 * x * (1.0 - abs(x));
}

void main()
{
    vec2 local = square + ripple.x * wave(vec2(square.y * ripple.w + ripple.y, square.x * 1.5915494 + ripple.z));

    vec2 c = local - 0.5;
    float grey = texture2DLod(texture0, local, picture_lod).r;
    vec3 eye = mix(vec3(0.12, 0.04, 0.24), vec3(1.0, 0.94, 0.86), smoothstep(0.08, 0.85, grey));
    float from_middle = length(c);
    float iris = smoothstep(0.21, 0.12, from_middle) * smoothstep(0.035, 0.08, from_middle);
    eye = mix(eye, vec3(0.55, 0.3, 1.0) * (0.6 + grey), iris * 0.8);
    float edge = smoothstep(0.5, 0.36, max(abs(c.x), abs(c.y)));
    gl_FragColor = vec4(eye * shade, edge * 0.9);
}
