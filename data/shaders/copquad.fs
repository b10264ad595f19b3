// Comic-book slide show: the new page (texture0) wipes diagonally over the
// previous one (texture1) at the start of every two-second slide, and both
// are printed with a halftone dot screen. "grid" jitters the screen, "alpha"
// flashes the page.
//
// The scene never clears and blends every frame over the last, adding the
// square of this output and keeping the old picture by its alpha or by
// (1 - its colour), whichever way the frame's blend falls. So the output is
// the square root of the page (the square lands on the page itself), and its
// alpha grows over the scene's 37 seconds: the first slides show each page
// on its own, flickering where the blend keeps part of the last frame; the
// later ones pile up brighter, with the pages before showing through.
#version 120

uniform float width;
uniform float height;
uniform float time;       // tenths of a second since the scene began
uniform float alpha;
uniform float grid;
uniform sampler2D texture0;
uniform sampler2D texture1;

const float CELL = 6.0;

vec3 halftone(vec3 colour, vec2 pixel)
{
    vec2 cell = mod(pixel, CELL) - 0.5 * CELL;
    float ink = 1.0 - dot(colour, vec3(0.299, 0.587, 0.114));
    float dot_size = sqrt(ink) * 0.62 * CELL;
    float covered = smoothstep(dot_size + 0.7, dot_size - 0.7, length(cell));
    vec3 paper = vec3(0.96, 0.92, 0.82);
    return mix(paper * colour * 1.15, colour * 0.35, covered);
}

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(width, height);
    float progress = clamp(fract(time / 20.0) * 6.0, 0.0, 1.0);
    float edge = (uv.x + uv.y * 0.35) / 1.35;
    float show_new = smoothstep(edge - 0.02, edge + 0.02, progress * 1.04);

    vec3 picture = mix(texture2D(texture1, uv).rgb, texture2D(texture0, uv).rgb, show_new);
    vec2 pixel = gl_FragCoord.xy + vec2(clamp(grid, -2.0, 2.0) * 0.5, 0.0);
    vec3 colour = mix(picture, halftone(picture, pixel), 0.45);
    colour = clamp(colour * 0.6 + alpha * 8.0, 0.0, 1.0);

    float build_up = smoothstep(0.0, 370.0, time);
    gl_FragColor = vec4(sqrt(colour), 0.45 * build_up);
}
