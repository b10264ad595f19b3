// The grey eye and the three rooms, each room a box in one-point perspective
// with its own furniture and light.
#include "tools/images/pictures.h"

#include "tools/images/paint.h"

#include <stb_perlin.h>

// --- the eye -----------------------------------------------------------------------

void GrayEye()
{
    const int W = 512, H = 512;
    const Vec centre = {256, 256};
    Canvas c(W, H);
    c.fill([&](float x, float y) {
        Vec p = {x - centre.x, y - centre.y};
        // Eyelids: an almond opening.
        float lid_half = 150 * (1 - std::pow(p.x / 240, 2));
        // Vertical distance to the nearer lid, positive inside the eye. The half opening is 150 at
        // the middle and 0 at 240 pixels to either side: at p = (120, 100) it is 112.5, so open is
        // 12.5.
        float open = lid_half - std::fabs(p.y);
        float skin_n = stb_perlin_noise3(x * 0.03f, y * 0.03f, 1, 0, 0, 0);
        float skin = 0.42f + 0.05f * skin_n - 0.15f * smooth(-30, 10, open);
        if (open < 0) {
            // A soft dark fold that follows the upper lid 40 pixels above its edge; y grows
            // downwards, hence the plus signs.
            float crease = std::exp(-std::pow((p.y + lid_half + 40) / 10, 2)) * 0.12f;
            return rgb(skin - crease, skin - crease, skin - crease);
        }
        float r = std::hypot(p.x, p.y), a = std::atan2(p.y, p.x);
        float sclera = 0.82f - 0.25f * std::pow(r / 240, 2);
        float v = sclera;
        const float iris = 96, pupil = 34;
        if (r < iris + 3) {
            // Noise changes quickly with the angle and slowly with the radius, which stretches it
            // into streaks running out from the pupil.
            float fibres = stb_perlin_noise3(a * 12, r * 0.08f, 3, 0, 0, 0);
            float rings = 0.5f + 0.5f * std::sin(r * 0.35f);
            float tone = 0.38f + 0.14f * fibres + 0.05f * rings - 0.2f * smooth(iris - 20, iris, r);
            // The blend over 4 pixels softens the iris's rim. All three channels hold the same
            // value, so reading back red is enough.
            v = mix(rgb(v, v, v), rgb(tone, tone, tone), smooth(iris + 3, iris - 1, r)).r;
        }
        if (r < pupil + 2) v = mix(rgb(v, v, v), rgb(0.03f, 0.03f, 0.03f), smooth(pupil + 2, pupil - 1, r)).r;
        // Applied after iris and pupil so that the shadow falls across them as well as the white.
        v -= 0.25f * smooth(40, 0, open);  // shadow under the lid
        return rgb(v, v, v);
    });
    Mask highlight(W, H), lashes(W, H);
    highlight.ellipse({222, 222}, {16, 12}, 3);
    Rng rng(31);
    for (int i = 0; i < 60; i++) {
        float x = -200 + i * 400.0f / 60 + rng.range(-3, 3);
        // The same lid curve as in the fill above; the two must change together or the lashes
        // leave the lid. Staying within 200 pixels of the middle keeps the curve well above zero,
        // 45.8 at the ends.
        float lid_half = 150 * (1 - std::pow(x / 240, 2));
        Vec root = {centre.x + x, centre.y - lid_half};
        // Lashes lean outwards in proportion to their distance from the middle, 24 pixels at x =
        // 200, plus a little jitter.
        lashes.segment(root, root + Vec{x * 0.12f + rng.range(-4, 4), -rng.range(18, 34)}, 1.3f);
    }
    c.paint(lashes, hex(0x0c0c0c), 0.9f);
    c.paint(highlight, hex(0xffffff), 0.9f);
    c.finish(108, 0.04f, 0.6f, 0.0f);
    // Even with warmth 0, finish() gives blue 1.2 times the grain of the other channels; averaging
    // removes that tint.
    for (Colour& p : c.px) p.r = p.g = p.b = (p.r + p.g + p.b) / 3;  // a grey photograph
    SaveJpg(c, "grayeye.jpg");
}

// --- three rooms -------------------------------------------------------------------

void Room(int n, const RoomStyle& s)
{
    const int W = 1024, H = 512;
    // The vanishing point and back wall shift together by 40 pixels per room, so the wall keeps
    // 182 pixels on either side of the point. Furniture placed from vp or bx0/bx1 moves along.
    const Vec vp = {512 + (n - 2) * 40.0f, 230};
    const float bx0 = 330 + (n - 2) * 40.0f, bx1 = 694 + (n - 2) * 40.0f, by0 = 120, by1 = 330;
    Canvas c(W, H);
    auto depth_shade = [&](Colour col, float x, float y) {
        float d = std::hypot((x - vp.x) / 512, (y - vp.y) / 256);
        // Full brightness up to a distance of 0.2 from the vanishing point, falling to 0.55 from
        // 1.2 outwards.
        return scale(col, 0.55f + 0.45f * clamp01(1.2f - d));
    };
    c.fill([&](float x, float y) {
        // Which surface: back wall, floor, ceiling or a side wall.
        if (x >= bx0 && x <= bx1 && y >= by0 && y <= by1) return depth_shade(hex(s.wall), x, y);
        // tx and ty tell how far the pixel lies from the vanishing point, with 1 at the back
        // wall's edge. The larger one names the surface: in room 2, (512, 430) has tx 0 and ty 2
        // and is floor, while (100, 230) has tx 2.26 and ty 0 and is side wall.
        float tx = x < vp.x ? (x - vp.x) / (bx0 - vp.x) : (x - vp.x) / (bx1 - vp.x);
        float ty = y < vp.y ? (y - vp.y) / (by0 - vp.y) : (y - vp.y) / (by1 - vp.y);
        if (ty > tx) {
            Colour base = y > vp.y ? hex(s.floor) : hex(s.ceiling);
            if (y > vp.y && s.furniture != 1) {
                float u = (x - vp.x) / (y - vp.y);  // planks run towards the vanishing point
                // Adding 100.5 keeps fmod's argument positive left of the vanishing point and puts
                // a plank's middle, not a seam, straight below it. Seams take 6% of a plank's
                // width.
                if (std::fabs(std::fmod(u * 6 + 100.5f, 1.0f) - 0.5f) > 0.47f) base = scale(base, 0.7f);
            }
            if (y > vp.y && s.furniture == 1) {
                // Lines of constant v are horizontal; dividing by the distance below the vanishing
                // point crowds them together towards the back wall, as perspective does.
                float u = (x - vp.x) / (y - vp.y), v = 1000 / (y - vp.y + 1);
                bool line = std::fabs(std::fmod(u * 5 + 100.5f, 1.0f) - 0.5f) > 0.46f ||
                            std::fabs(std::fmod(v * 0.4f, 1.0f) - 0.5f) > 0.45f;
                if (line) base = scale(base, 0.75f);
            }
            return depth_shade(base, x, y);
        }
        return depth_shade(scale(hex(s.wall), 0.75f), x, y);
    });
    Mask edges(W, H);
    // Four times the distance carries these lines past the canvas edge in all three rooms.
    for (Vec corner : {Vec{bx0, by0}, Vec{bx1, by0}, Vec{bx0, by1}, Vec{bx1, by1}})
        edges.segment(corner, vp + (corner - vp) * 4.0f, 1.2f);  // room edges run out from the vanishing point
    edges.add(bx0 - 2, by0 - 2, bx1 + 2, by1 + 2, [&](Vec p) {
        return std::fabs(sd_box(p, {(bx0 + bx1) / 2, (by0 + by1) / 2}, {(bx1 - bx0) / 2, (by1 - by0) / 2})) - 0.8f;
    });
    c.paint(edges, hex(0x000000), 0.35f);
    Colour light = hex(s.light);
    // The same furniture value chose the floor pattern above: 1 has tiles, the others planks.
    if (s.furniture == 0) {
        // A window with the night and a bed under it, a lamp on the side.
        Mask window(W, H), bars(W, H), bed(W, H), cover(W, H), lamp(W, H);
        window.box({vp.x, 190}, {70, 50});
        bars.box({vp.x, 190}, {2, 50});
        bars.box({vp.x, 190}, {70, 2});
        c.paint(window, [&](float, float y) { return vgradient(hex(0x0a0e28), hex(0x3a2a40), y - 140, 100); });
        c.paint(bars, hex(0x2a1a12));
        bed.polygon({{bx0 + 20, 300}, {bx1 - 60, 300}, {bx1 + 40, 420}, {bx0 - 90, 420}});
        cover.polygon({{bx0 - 90, 420}, {bx1 + 40, 420}, {bx1 + 40, 460}, {bx0 - 90, 460}});
        c.paint(bed, scale(light, 0.55f));
        c.paint(cover, scale(light, 0.35f));
        lamp.polygon({{bx1 + 110, 250}, {bx1 + 150, 250}, {bx1 + 162, 290}, {bx1 + 98, 290}});
        // The glow goes first so that the opaque lamp covers it and keeps its own flat colour. The
        // strip light and the screen below follow the same order.
        c.glow(lamp, light, 70, 1.2f);
        c.paint(lamp, hex(0xffe0a8));
    } else if (s.furniture == 1) {
        // Tiles, a mirror with a cold strip light, a sink.
        Mask mirror(W, H), strip(W, H), sink(W, H);
        mirror.box({vp.x, 200}, {80, 60}, 4);
        strip.box({vp.x, 128}, {90, 4});
        sink.polygon({{vp.x - 70, 290}, {vp.x + 70, 290}, {vp.x + 55, 330}, {vp.x - 55, 330}});
        c.paint(mirror, [&](float x, float y) { return mix(hex(0x6a8a90), hex(0x203034), clamp01((x - vp.x + y - 200) / 160 + 0.5f)); });
        c.glow(strip, light, 40, 1.4f);
        c.paint(strip, hex(0xf0ffff));
        c.paint(sink, hex(0xc8d4d4));
    } else {
        // A television glowing in the dark and an empty chair.
        Mask tv(W, H), screen(W, H), chair(W, H);
        tv.box({vp.x + 90, 292}, {70, 52}, 6);
        screen.box({vp.x + 86, 290}, {54, 40}, 8);
        chair.box({vp.x - 150, 330}, {50, 70}, 6);
        chair.box({vp.x - 150, 410}, {70, 16}, 4);
        chair.box({vp.x - 205, 450}, {6, 36});
        chair.box({vp.x - 95, 450}, {6, 36});
        c.paint(tv, hex(0x0c0a0e));
        c.glow(screen, light, 90, 1.6f);
        // The sine repeats about every 4 rows and varies brightness between 0.6 and 1, like scan
        // lines.
        c.paint(screen, [&](float, float y) { return scale(hex(0xc8a8ff), 0.8f + 0.2f * std::sin(y * 1.6f)); });
        // Painted after the glow, which would otherwise light up the chair and spoil its
        // silhouette.
        c.paint(chair, hex(0x07060a));
    }
    c.finish(110 + n);
    SaveJpg(c, "room" + std::to_string(n) + ".jpg");
}
