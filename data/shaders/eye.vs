// Eye layers: grid squares, drawn twice their size about their centres,
// ripple in depth as a slow wave runs through the layer; the square's own
// 0..1 coordinates go to the fragment shader. What depends only on the
// uniforms is worked out here, and so is the darkening towards the frame's
// edges: a square is a few pixels across, so once per corner is enough.
#version 120
#extension GL_EXT_gpu_shader4 : enable

uniform float waveTime;
uniform float waveWidth;
uniform float waveHeight;
uniform float time;
uniform float width;
uniform float height;

varying vec2 square;
varying float shade;           // darker towards the frame's edges
flat varying vec4 ripple;      // the picture's ripple: depth, phase across, phase along, scale across
flat varying float picture_lod;  // the eye picture's mip level to read
uniform sampler2D texture0;

void main()
{
    vec4 v = gl_Vertex;
    vec2 corner = floor(v.xy / 10.0 + 0.05) * 10.0;
    square = v.xy - corner;
    v.xy = corner + 0.5 + (v.xy - corner - 0.5) * 2.0;
    float amplitude = clamp(waveHeight * 0.01, -1.0, 1.0) * 2.0;
    v.z += amplitude * sin(v.x * 0.05 * waveTime + time * 0.0003 + v.y * 0.03 + waveWidth * 0.0001);
    gl_Position = gl_ModelViewProjectionMatrix * v;
    vec2 screen = gl_Position.xy / gl_Position.w * 0.5;  // -0.5..0.5 across the window
    shade = 1.0 - 0.6 * dot(screen, screen);
    // The eye picture's level whose texels are about the square's pixels,
    // from the distance of the square's middle (the same for its corners).
    vec4 middle = gl_ModelViewProjectionMatrix * vec4(corner + 0.5, gl_Vertex.zw);
    // The drawn square is 2 units wide: its size in pixels across and up.
    vec2 extent = vec2(gl_ProjectionMatrix[0][0] * width, gl_ProjectionMatrix[1][1] * height) / middle.w;
    float pixels = max(max(extent.x, extent.y), 1.0);
    vec2 full = vec2(textureSize2D(texture0, 0));
    picture_lod = clamp(floor(log2(max(full.x, full.y) / pixels) + 0.5), 0.0, 12.0);
    // Ripple phases in turns, for the cheap sine of the fragment shader.
    const float TURN = 0.15915494;  // 1 / (2 pi)
    ripple = vec4(0.015 * clamp(abs(waveHeight) * 0.01, 0.0, 1.0) + 0.004,
                  time * 0.002 * TURN,
                  (time * 0.0015 + waveWidth * 0.001) * TURN + 0.25,  // cos as a sine a quarter turn on
                  12.0 * waveTime * TURN);
}
