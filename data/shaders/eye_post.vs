// Full-screen passes of the eye scene: the screen quad under the
// fixed-function matrices. The feedback pass draws the quad turned 45
// degrees about the view axis and the composition pass draws it straight;
// that turn tells which pass this is. What depends only on the pass, the
// frame size and the time is worked out here, once per corner. (Positions
// are not: the quad reaches far beyond the window, and values interpolated
// from its corners drift by pixels, which the feedback would pile up.)
#version 120
#extension GL_EXT_gpu_shader4 : enable

uniform float width;
uniform float height;
uniform float time;  // milliseconds since the scene began
uniform sampler2D texture1;

flat varying vec4 turn;        // feedback: the turn and shrink towards the middle; composition: none
flat varying vec4 scales;      // the room's texels per pixel, 1 / height, the feedback flag
flat varying float grain_seed;

void main()
{
    gl_Position = ftransform();
    float feedback = step(0.35, abs(gl_ModelViewMatrix[0][1]));
    // Feedback: the previous picture is read from a little nearer the
    // middle, turned a little, so it streams outwards with a slow swirl.
    float angle = 0.012 * sin(time * 0.00045);
    turn = mix(vec4(1.0, 0.0, 0.0, 1.0), vec4(cos(angle), sin(angle), -sin(angle), cos(angle)) * 0.982, feedback);
    scales = vec4(vec2(textureSize2D(texture1, 0)) / vec2(width, height), 1.0 / height, feedback);
    grain_seed = floor(time * 0.03) * 7.0;
}
