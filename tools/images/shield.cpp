// The shield emblem and the five overlay letters that spell its name.
#include "tools/images/pictures.h"

#include "tools/images/paint.h"

// --- the shield -------------------------------------------------------------------

static std::vector<Vec> ShieldOutline(Vec top_centre, float half_width, float height)
{
    // The points run clockwise on screen from the top left corner, with y growing downwards.
    // Called with top (512, 50), half width 170 and height 410, the sides are straight down to y
    // 222.2 and the tip is at y 460.
    std::vector<Vec> pts;
    float x0 = top_centre.x - half_width, x1 = top_centre.x + half_width, y0 = top_centre.y;
    float straight = y0 + height * 0.42f, tip = y0 + height;
    pts.push_back({x0, y0});
    pts.push_back({x1, y0});
    // A quarter ellipse from the right side to the tip: cosine pulls x to the middle while sine
    // pushes y down.
    for (int i = 0; i <= 24; i++) {
        float t = i / 24.0f;
        float x = x1 - (x1 - top_centre.x) * (1 - std::cos(t * PI / 2));
        float y = straight + (tip - straight) * std::sin(t * PI / 2);
        pts.push_back({x, y});
    }
    // Counting down carries the path back up from the tip; the polygon's closing edge then forms
    // the straight left side.
    for (int i = 24; i >= 0; i--) {
        float t = i / 24.0f;
        float x = x0 + (top_centre.x - x0) * (1 - std::cos(t * PI / 2));
        float y = straight + (tip - straight) * std::sin(t * PI / 2);
        pts.push_back({x, y});
    }
    return pts;
}

void Aegis()
{
    const int W = 1024, H = 512;
    Canvas c(W, H);
    c.fill([&](float x, float y) {
        float r = std::hypot((x - 512) / 600, (y - 240) / 400);
        return mix(hex(0x1a2038), hex(0x05060c), clamp01(r));
    });
    std::vector<Vec> outer = ShieldOutline({512, 50}, 170, 410);
    Mask shield(W, H), field(W, H), left(W, H), chevron(W, H), star(W, H), gloss(W, H);
    shield.polygon(outer);
    // Adding 14 to the distance moves the edge 14 pixels inwards, which leaves a gold rim.
    field.add(330, 40, 700, 470, [&](Vec p) { return sd_polygon(p, outer) + 14; });
    left = field;
    // `left` starts as a copy of the field, so it keeps the same inset edge.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (x >= 512) left.at(x, y) = 0;
    chevron.polygon({{350, 320}, {512, 190}, {674, 320}, {674, 370}, {512, 240}, {350, 370}});
    // Adding shapes can only enlarge a mask, so the chevron is clipped to the field with a
    // minimum.
    for (size_t k = 0; k < chevron.v.size(); k++) chevron.v[k] = std::min(chevron.v[k], field.v[k]);
    std::vector<Vec> s;
    for (int k = 0; k < 10; k++) {
        // Radii alternate between 54 and 22 every 36 degrees. Starting at -PI / 2 puts the first
        // point straight up, at (512, 76).
        float t = -PI / 2 + k * PI / 5, r = k % 2 ? 22 : 54;
        s.push_back({512 + std::cos(t) * r, 130 + std::sin(t) * r});
    }
    star.polygon(s);
    // The glow comes first, so the opaque shield covers its middle and only the halo remains.
    c.glow(shield, hex(0x6a80c0), 40, 0.5f);
    c.paint(shield, [&](float x, float y) {
        float k = 0.6f + 0.4f * std::sin((x - y) * 0.02f);
        return scale(hex(0xd8b060), 0.6f + 0.5f * k);
    });
    c.paint(field, hex(0x16306a));
    c.paint(left, hex(0x7a1a22));
    c.paint(chevron, [&](float x, float) { return scale(hex(0xe8d090), 0.8f + 0.2f * std::cos(x * 0.01f)); });
    c.glow(star, hex(0xffe8a0), 10, 0.6f);
    c.paint(star, hex(0xf4e6b8));
    gloss.ellipse({450, 140}, {80, 130}, 60);
    // The ellipse starts above the shield's top edge, so it is clipped too.
    for (size_t k = 0; k < gloss.v.size(); k++) gloss.v[k] = std::min(gloss.v[k], shield.v[k]);
    c.paint(gloss, hex(0xffffff), 0.12f);
    Mask banner(W, H), words(W, H);
    banner.polygon({{330, 452}, {694, 452}, {680, 478}, {694, 504}, {330, 504}, {344, 478}});
    Serif().centred(words, "AEGIS", 512, 492, 34);
    // Painted after the shield, so the banner covers its tip.
    c.paint(banner, hex(0xd8c8a0));
    c.paint(words, hex(0x2a1a10));
    c.finish(107);
    SaveJpg(Resampled(c, SCREEN_W, SCREEN_H), "aegis.jpg");
}

// --- overlay letters --------------------------------------------------------------

void OverlayLetter(int n, const std::string& letter)
{
    const int W = 512, H = 512;
    Canvas c(W, H, rgb(0, 0, 0, 0));
    Mask glyph(W, H);
    float size = 430;
    Bold().centred(glyph, letter, 256, 256 + size * 0.36f, size);
    // Glow and outline live in the alpha: the letter stands on transparency.
    Mask halo = glyph.blurred(16), edge = glyph.blurred(3);
    // Widest layer first: each narrower one covers the middle of the one before.
    c.paint(halo, hex(0xff5a2a), 0.8f);
    c.paint(edge, hex(0x3a0a06), 0.95f);
    c.paint(glyph, [&](float, float y) { return vgradient(hex(0xfff4dc), hex(0xffb870), y - 60, 400); });
    SavePng(Resampled(c, SCREEN_W, SCREEN_H), "ll" + std::to_string(n) + ".png");
}
