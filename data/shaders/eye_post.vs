// Full-screen passes of the eye scene: the screen quad under the
// fixed-function matrices. The feedback pass draws the quad turned 45
// degrees about the view axis and the composition pass draws it straight;
// that turn tells which pass this is. The quad always lies parallel to the
// screen, so whatever is an affine function of the window position can be
// worked out here, once per corner, and reaches every pixel exact; so can
// whatever depends only on the pass, the frame size and the time.
#version 120
#extension GL_EXT_gpu_shader4 : enable

uniform float width;
uniform float height;
uniform float time;  // milliseconds since the scene began
uniform sampler2D texture1;

flat varying float feedback;   // 1 in the feedback pass, 0 in the composition
noperspective varying vec2 from;        // the window pixel this one reads the previous picture from
noperspective varying vec2 room_texel;  // the room picture's texel under this pixel
noperspective varying vec2 centred;     // from the window's middle, in picture heights
flat varying float grain_seed;

void main()
{
    gl_Position = ftransform();
    feedback = step(0.35, abs(gl_ModelViewMatrix[0][1]));
    vec2 size = vec2(width, height);
    vec2 pixel = (gl_Position.xy / gl_Position.w * 0.5 + 0.5) * size;
    centred = (pixel - 0.5 * size) / height;
    // Feedback: the previous picture is read from a little nearer the
    // middle, turned a little, so it streams outwards with a slow swirl.
    float angle = 0.012 * sin(time * 0.00045);
    mat2 turn = mat2(cos(angle), sin(angle), -sin(angle), cos(angle)) * 0.982;
    from = mix(pixel, 0.5 * size + turn * (pixel - 0.5 * size), feedback);
    room_texel = pixel / size * vec2(textureSize2D(texture1, 0));
    grain_seed = floor(time * 0.03) * 7.0;
}
