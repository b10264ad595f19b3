// The textures that are not photographs: the on-screen-display text overlay,
// the logo texture and the tape noise.
#include "tools/images/pictures.h"

#include "tools/images/paint.h"

// --- the text overlay ---------------------------------------------------------------

void TextOverlay()
{
    const int W = 1024, H = 512;
    // Alpha starts at zero, so whatever isn't painted stays see-through in the saved PNG.
    Canvas c(W, H, rgb(0, 0, 0, 0));
    Mask text(W, H);
    const Font& f = Terminal();
    f.draw(text, "PLAY  >", 60, 90, 64);
    f.draw(text, "CH 03", 790, 90, 64);
    f.centred(text, "ORVIC", 512, 290, 150);
    f.centred(text, "- SIGNAL FROM THE OTHER ROOM -", 512, 350, 36);
    f.draw(text, "SP  0:03:11", 60, 470, 52);
    f.draw(text, "TRACKING", 760, 470, 52);
    // Taken once all the text is in the mask. It has no offset, so it forms a dark halo that keeps
    // the letters readable over bright pictures.
    Mask shadow = text.blurred(3);
    c.paint(shadow, hex(0x000000), 0.9f);
    // The band from 200 to 360 holds the two centred lines, with baselines at 290 and 350; the
    // corner texts lie outside it and stay near white.
    c.paint(text, [&](float, float y) { return y > 200 && y < 360 ? hex(0xd8b8ff) : hex(0xf4f4f4); });
    SavePng(c, "orvictext1.png");
}

// --- the logo texture ------------------------------------------------------------------

void LogoTexture()
{
    const int W = 512, H = 512;
    Canvas c(W, H, rgb(0, 0, 0, 0));
    std::vector<Vec> hexagon, inner;
    for (int k = 0; k < 6; k++) {
        // Starting at 30 degrees puts corners at the very top and bottom and upright sides at left
        // and right. The 40-pixel difference in radius leaves a rim about 35 pixels wide.
        float t = PI / 6 + k * PI / 3;
        hexagon.push_back({256 + std::cos(t) * 240, 256 + std::sin(t) * 240});
        inner.push_back({256 + std::cos(t) * 200, 256 + std::sin(t) * 200});
    }
    Mask plate(W, H), field(W, H), z(W, H);
    plate.polygon(hexagon);
    field.polygon(inner);
    z.polygon({{150, 150}, {362, 150}, {362, 190}, {215, 322}, {362, 322}, {362, 362}, {150, 362}, {150, 322},
               {297, 190}, {150, 190}});
    c.paint(plate, [&](float x, float y) { return scale(hex(0xb8c0c8), 0.7f + 0.3f * std::sin((x + y) * 0.015f)); });
    // The inner hexagon's corners reach from y = 56 to 456, so the gradient spans exactly its
    // height.
    c.paint(field, [&](float, float y) { return vgradient(hex(0x1a1030), hex(0x3a1a50), y - 56, 400); });
    // Must follow the field, which would cover it, and precede the letter, which would be tinted
    // by it. Glow leaves alpha alone, so it can't make transparent parts visible.
    c.glow(z, hex(0xb060ff), 14, 0.8f);
    c.paint(z, [&](float x, float) { return mix(hex(0xf0e0ff), hex(0xffc070), x / W); });
    SavePng(c, "zandogon.png");
}

// --- tape noise --------------------------------------------------------------------

void Noise()
{
    const int W = 640, H = 360;
    Canvas c(W, H);
    Rng rng(9);
    c.fill([&](float, float y) {
        // Random snow with faint bands about 7 rows apart. Values can fall slightly below zero;
        // they are clamped when the picture is turned into bytes.
        float v = rng.uniform() * 0.8f + 0.1f * std::sin(y * 0.9f);
        return rgb(v, v, v);
    });
    SaveJpg(c, "noise.jpg");
}
