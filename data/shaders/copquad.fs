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
//
// The software renderer runs every instruction for every pixel, so the
// print's paper, ink and exposure are folded into one multiply-add per
// channel, and the wipe is a ramp along one dot product. The old page only
// shows during the wipe's first third of a second, so it is fetched texel
// by texel, without filtering (the same picture at 640 x 360, where window
// pixels and texels match): a filtered read costs as much as the rest of
// the pass.
#version 130

uniform float width;
uniform float height;
uniform float time;       // tenths of a second since the scene began
uniform float alpha;
uniform float grid;
uniform sampler2D texture0;
uniform sampler2D texture1;

const float CELL = 6.0;
const vec3 PAPER = vec3(0.96, 0.92, 0.82) * 1.15;  // paper tint times the print's gain
const vec3 INK = vec3(0.35);                        // what is left of the colour under a dot

void main()
{
    vec2 uv = gl_FragCoord.xy / vec2(width, height);

    // The wipe: the new page shows where (x + 0.35 y) / 1.35 is behind the
    // wipe's front, over a soft edge 0.04 wide.
    float progress = clamp(fract(time / 20.0) * 6.0, 0.0, 1.0) * 1.04;
    float ahead = (uv.x + uv.y * 0.35) / 1.35 - progress;
    float show_new = smoothstep(0.02, -0.02, ahead);
    vec3 old_page = texelFetch(texture1, ivec2(uv * vec2(textureSize(texture1, 0))), 0).rgb;
    vec3 picture = mix(old_page, texture2D(texture0, uv).rgb, show_new);

    // Halftone: a dot per 6 x 6 cell, sized by the ink the colour needs.
    vec2 pixel = gl_FragCoord.xy + vec2(clamp(grid, -2.0, 2.0) * 0.5, 0.0);
    vec2 cell = (fract(pixel / CELL) - 0.5) * CELL;
    float ink = 1.0 - dot(picture, vec3(0.299, 0.587, 0.114));
    float dot_size = sqrt(ink) * 0.62 * CELL;
    float covered = smoothstep(dot_size + 0.7, dot_size - 0.7, length(cell));

    // 55 % of the picture plus 45 % of its print (paper or ink), then the
    // exposure and the flash: picture * (bare + printed * covered) + flash.
    vec3 bare = 0.6 * (0.55 + 0.45 * PAPER);
    vec3 printed = 0.6 * 0.45 * (INK - PAPER);
    vec3 colour = max(picture * (bare + printed * covered) + alpha * 8.0, 0.0);

    float build_up = smoothstep(0.0, 370.0, time);
    gl_FragColor = vec4(sqrt(colour), 0.45 * build_up);
}
