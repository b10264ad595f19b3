// The photographs of the night: the street, the two figures and the mask.
// Painted large and stored at the window's size.
#include "tools/images/pictures.h"

#include "tools/images/paint.h"

// --- the night street -----------------------------------------------------------

void NightStreet()
{
    const int W = 1024, H = 512;
    const float horizon = 300;
    Canvas c(W, H);
    c.fill([&](float x, float y) {
        // Sky above the horizon, ground below; each gradient is measured from its own top.
        if (y < horizon) {
            Colour sky = vgradient(hex(0x0b0d24), hex(0x5a2c3a), y, horizon);
            // Haze grows from nothing at y 180 to one half at the horizon, and the sine varies it
            // slowly across the width.
            float haze = smooth(horizon - 120, horizon, y) * 0.5f;
            return mix(sky, hex(0xc86a3a), haze * (0.6f + 0.4f * std::sin(x * 0.004f)));
        }
        return vgradient(hex(0x1a1418), hex(0x070609), y - horizon, H - horizon);
    });
    // One generator feeds the stars, then the skyline, then the wet shine. Changing the number of
    // stars therefore moves every building and reflection.
    Rng rng(11);
    Mask stars(W, H);
    for (int i = 0; i < 120; i++) stars.circle({rng.range(0, W), rng.range(0, horizon - 120)}, rng.range(0.4f, 1.1f));
    c.paint(stars, hex(0xfff2d0), 0.6f);
    Mask moon(W, H);
    moon.circle({810, 78}, 30);
    // The glow lights the sky, then the moon's disc is painted over its middle.
    c.glow(moon, hex(0xffe6b0), 30, 0.6f);
    c.paint(moon, hex(0xf4ecd6));

    // Skyline with lit windows.
    Mask buildings(W, H), windows(W, H);
    // Starting left of the canvas keeps the first building's edge out of view.
    float x = -10;
    while (x < W) {
        float bw = rng.range(50, 130), top = rng.range(110, 250);
        // The box runs from `top` to 4 pixels below the horizon, so no sky shows under it: top 200
        // gives centre 252 and half height 52, that is 200 to 304.
        buildings.box({x + bw / 2, (top + horizon) / 2 + 2}, {bw / 2, (horizon - top) / 2 + 2});
        // Windows sit on a grid 14 by 16 pixels with about 22 in 100 lit. Unlit cells draw a
        // random number too.
        for (float wy = top + 12; wy < horizon - 14; wy += 16)
            for (float wx = x + 8; wx < x + bw - 10; wx += 14)
                if (rng.uniform() < 0.22f) windows.box({wx + 4, wy + 5}, {3.2f, 4.5f});
        // A negative step overlaps the next building with this one, while a positive step leaves a
        // gap of sky.
        x += bw + rng.range(-8, 6);
    }
    c.paint(buildings, [&](float, float y) { return vgradient(hex(0x07070d), hex(0x151018), y - 100, 200); });
    c.glow(windows, hex(0xffb35c), 3, 0.8f);
    c.paint(windows, [&](float wx, float) { return wx < 512 ? hex(0xffc77a) : hex(0xe8d8a0); });

    // The street in perspective, with a wet shine under the lamp.
    Mask road(W, H), lines(W, H);
    road.polygon({{0, H}, {W, H}, {560, horizon}, {470, horizon}});
    for (int i = 0; i < 7; i++) {
        // Squaring the position packs the dashes together near the horizon. Dash 3 runs from about
        // y 339 to 353, and dash 6, nearer the viewer, from about 456 to 483.
        float t0 = std::pow(i / 7.0f, 2.0f), t1 = std::pow((i + 0.5f) / 7.0f, 2.0f);
        float ya = horizon + (H - horizon) * t0, yb = horizon + (H - horizon) * t1;
        // Half the dash width grows from 1 pixel at the horizon towards 11 at the bottom,
        // following the same t.
        lines.polygon({{515 - 1 - 10 * t0, ya}, {515 + 1 + 10 * t0, ya}, {515 + 1 + 10 * t1, yb}, {515 - 1 - 10 * t1, yb}});
    }
    c.paint(road, [&](float, float y) { return vgradient(hex(0x141216), hex(0x0c0b0e), y - horizon, H - horizon); });
    c.paint(lines, hex(0xb0a070), 0.55f);

    // Street lamp and its pool of light.
    Mask pole(W, H), lamp(W, H), pool(W, H), shine(W, H);
    pole.box({250, 300}, {4, 190});
    pole.segment({250, 112}, {300, 104}, 3.5f);
    lamp.ellipse({306, 110}, {20, 8});
    pool.ellipse({300, 470}, {230, 50}, 40);
    // The streaks lie within 60 pixels of x 300, under the lamp, and run off the bottom edge.
    // Overlaps keep the larger coverage, so they do not add up.
    for (int i = 0; i < 40; i++) {
        float sx = 300 + rng.range(-60, 60);
        shine.segment({sx, 400 + rng.range(0, 40)}, {sx + rng.range(-3, 3), 512}, rng.range(0.5f, 2.0f));
    }
    c.paint(pool, hex(0xffb060), 0.22f);
    c.paint(shine, hex(0xffc888), 0.18f);
    // The pole goes over the pool so that it stays dark, but before the lamp's glow so that it
    // catches that light.
    c.paint(pole, hex(0x050506));
    c.glow(lamp, hex(0xffc070), 40, 1.4f);
    c.paint(lamp, hex(0xfff0c8));

    // A lone figure under the lamp, long shadow behind.
    Mask figure(W, H), shadow(W, H);
    figure.circle({352, 382}, 9);
    figure.polygon({{338, 392}, {366, 392}, {362, 452}, {342, 452}});
    figure.box({347, 468}, {3.5f, 18});
    figure.box({357, 468}, {3.5f, 18});
    // The shadow begins at the feet, y 486, and leans right, away from the lamp.
    shadow.polygon({{344, 486}, {362, 486}, {470, 506}, {440, 510}}, 4);
    c.paint(shadow, hex(0x000000), 0.6f);
    c.paint(figure, hex(0x060507));
    // Finishing comes before the resampling, so the grain is averaged down along with the picture.
    // Each picture passes its own seed.
    c.finish(101);
    // Going from 1024 x 512 to 640 x 360 scales x by 0.625 and y by about 0.703, so painted
    // circles are stored slightly tall.
    SaveJpg(Resampled(c, SCREEN_W, SCREEN_H), "scene.jpg");
}

// --- two figures ------------------------------------------------------------------

// A man in coat and hat in a doorway, rim-lit from behind.
void FigureOne()
{
    const int W = 1024, H = 512;
    Canvas c(W, H);
    c.fill([&](float x, float y) {
        Colour wall = vgradient(hex(0x231c1a), hex(0x0d0a0a), y, H);
        // The cone widens downwards: it is full within 60 pixels of the middle at y 0 and within
        // 130 at y 200, and fades out over the next 200.
        float cone = smooth(260, 60, std::fabs(x - 512) - (y * 0.35f));
        return mix(wall, hex(0x8a5a34), cone * 0.5f * (1 - y / H));
    });
    Mask door(W, H);
    // The box reaches y 540, below the canvas, so the doorway has no bottom edge.
    door.box({512, 300}, {150, 240});
    c.paint(door, [&](float, float y) { return vgradient(hex(0xd9a15f), hex(0x5b3a22), y - 60, 480); });
    Mask frame(W, H);
    frame.box({512, 300}, {160, 250});
    // Cutting the door from a box 10 pixels larger leaves only the border, so the frame does not
    // cover the lit opening.
    frame.subtract(door);
    c.paint(frame, hex(0x120d0c));

    // Adds every part of the man to one mask. The offset lets the same outline be drawn twice,
    // slightly apart.
    auto man = [](Mask& m, float dx, float dy) {
        m.ellipse({512 + dx, 178 + dy}, {74, 14});           // brim
        m.box({512 + dx, 150 + dy}, {44, 30}, 12);           // crown
        m.ellipse({512 + dx, 212 + dy}, {34, 42});           // head
        m.box({512 + dx, 258 + dy}, {22, 20});               // neck
        m.polygon({{400 + dx, 300 + dy}, {624 + dx, 300 + dy}, {660 + dx, 520 + dy}, {364 + dx, 520 + dy}}, 1);
        m.ellipse({430 + dx, 310 + dy}, {52, 30});           // shoulders
        m.ellipse({594 + dx, 310 + dy}, {52, 30});
        m.polygon({{470 + dx, 262 + dy}, {554 + dx, 262 + dy}, {580 + dx, 320 + dy}, {444 + dx, 320 + dy}}); // collar
    };
    Mask rim(W, H), body(W, H);
    // The dark body lies 7 pixels right of and 5 below the rim copy, so the bright copy shows only
    // along the left and upper edges.
    man(rim, -4, -3);
    man(body, 3, 2);
    c.glow(rim, hex(0xffb36b), 12, 0.7f);
    c.paint(rim, hex(0xffc98a));
    c.paint(body, [&](float, float y) { return vgradient(hex(0x0e0a09), hex(0x050404), y - 130, 390); });
    Mask smoke(W, H);
    Rng rng(21);
    // Each puff is higher, wider and softer than the last, drifting right as it sways. At t = 0.5
    // it is at about (566, 140) with radius 19 and softness 20.
    for (int i = 0; i < 30; i++) {
        float t = i / 30.0f;
        smoke.circle({560 + 40 * std::sin(t * 9) + t * 90, 240 - t * 200}, 6 + t * 26, 10 + t * 20);
    }
    c.paint(smoke, hex(0xd8c8b8), 0.12f);
    c.finish(102);
    SaveJpg(Resampled(c, SCREEN_W, SCREEN_H), "dude1.jpg");
}

// A hooded figure lit by a cold screen, light falling through blinds.
void FigureTwo()
{
    const int W = 1024, H = 512;
    Canvas c(W, H);
    c.fill([&](float x, float y) {
        Colour base = vgradient(hex(0x101418), hex(0x060708), y, H);
        // Sloping stripes with a period of 34 pixels, of which 18 are lit: at (600, 100) the sum
        // is 250, the remainder 12, so the pixel is lit.
        float slat = std::fmod(y + x * 0.25f, 34.0f) < 18 ? 1.0f : 0.0f;
        // Four ramps multiplied together confine the stripes to a patch, at full strength for x
        // 670 to 780 and y 120 to 380.
        float area = smooth(0, 250, x - 420) * smooth(1024, 780, x) * smooth(40, 120, y) * smooth(470, 380, y);
        return mix(base, hex(0x4a5a66), slat * area * 0.6f);
    });
    Mask screen(W, H);
    screen.box({160, 330}, {110, 76}, 8);
    c.glow(screen, hex(0x6fd0ff), 60, 0.9f);
    c.paint(screen, [&](float x, float y) {
        float scan = 0.85f + 0.15f * std::sin(y * 1.4f);
        return scale(mix(hex(0x8fe6ff), hex(0x2a7aa8), (x - 50) / 220), scan);
    });
    Mask desk(W, H);
    // The desk's top edge, y 406, is the screen's bottom edge. Painted after the glow, it hides
    // the light below that line.
    desk.box({512, 470}, {520, 64});
    c.paint(desk, hex(0x0b0a0a));

    auto hooded = [](Mask& m, float dx) {
        m.polygon({{520 + dx, 90}, {600 + dx, 110}, {640 + dx, 200}, {630 + dx, 290}, {560 + dx, 300}, {470 + dx, 280},
                   {440 + dx, 190}, {460 + dx, 120}}, 2);                                    // hood
        m.polygon({{430 + dx, 270}, {660 + dx, 270}, {760 + dx, 420}, {330 + dx, 420}}, 2);  // body
    };
    Mask body(W, H), lit(W, H);
    hooded(body, 0);
    // The lit copy is shifted 7 pixels towards the screen, so the body painted over it leaves a
    // cold rim on that side.
    hooded(lit, -7);
    c.paint(lit, hex(0x7fd8ff));
    c.paint(body, hex(0x07090b));
    Mask face(W, H);
    // Painted after the body, otherwise the dark hood would cover it.
    face.ellipse({492, 210}, {18, 46});
    c.paint(face, hex(0x6aa7bf), 0.55f);
    c.finish(103, 0.045f, 0.55f, 0.3f);
    SaveJpg(Resampled(c, SCREEN_W, SCREEN_H), "dude2.jpg");
}

// --- the mask ---------------------------------------------------------------------

void TheMask()
{
    const int W = 1024, H = 512;
    Canvas c(W, H);
    c.fill([&](float x, float y) {
        float fold = 0.6f + 0.4f * std::sin(x * 0.05f + std::sin(y * 0.01f) * 2);
        return scale(vgradient(hex(0x4a0c10), hex(0x160304), y, H), 0.7f + 0.3f * fold);
    });
    const Vec centre = {512, 250};
    Mask face(W, H), holes(W, H), mouth(W, H), strings(W, H);
    // Dividing x by `widen` narrows the ellipse: 220 pixels below the centre `widen` is 0.65, so a
    // point 65 pixels from the axis is measured as if it were 100 away.
    face.add(300, 20, 724, 490, [&](Vec p) {
        Vec q = p - centre;
        float widen = 1.0f - 0.35f * smooth(-40, 220, q.y);  // narrower towards the chin
        return sd_ellipse({centre.x + q.x / widen, p.y}, centre, {190, 225});
    });
    for (float side : {-1.0f, 1.0f}) {
        holes.add(380, 160, 650, 260, [&](Vec p) {
            // Multiplying by `side` mirrors the eye, with centres at x 430 and 594. The box passed
            // to add spans both.
            Vec q = {(p.x - centre.x) * side - 82, p.y - 205};
            // The half height falls from 19.5 in the middle to about 5 at the ends. The maximum of
            // the two distances keeps only what lies inside both limits.
            float lid = 26 - 0.0022f * q.x * q.x * 3.2f;
            return std::max(std::fabs(q.y) - lid * 0.75f, std::fabs(q.x) - 52);
        });
        strings.segment({centre.x + side * 188, 200}, {centre.x + side * 420, 170 + side * 20}, 3);
    }
    mouth.add(440, 350, 584, 400, [&](Vec p) {
        // The centre line drops with the square of the distance from the middle, about 5.6 pixels
        // at the ends, which turns the corners down.
        float q = (p.x - centre.x) / 60;
        return std::max(std::fabs(p.y - 375 - 6 * q * q) - 5, std::fabs(p.x - centre.x) - 58);
    });
    // The strings go first, so the face covers their inner ends.
    c.paint(strings, hex(0x1a0a0a));
    Mask shadow = face;
    // The blur returns a new mask, so the face keeps its sharp edge and covers all but the
    // shadow's outer fringe.
    c.paint(shadow.blurred(18), hex(0x000000), 0.7f);
    c.paint(face, [&](float x, float y) {
        float lx = (x - 470) / 260, ly = (y - 160) / 300;
        float light = 1.05f - 0.9f * (lx * lx + ly * ly);
        // A narrow highlight down the nose, faded in from y 200 to 280 and out from 300 to 340.
        float ridge = std::exp(-std::pow((x - centre.x) / 14, 2)) * smooth(200, 280, y) * smooth(340, 300, y);
        return scale(hex(0xe8dcc6), clamp01(light + ridge * 0.25f));
    });
    Mask brow(W, H);
    for (float side : {-1.0f, 1.0f})
        brow.segment({centre.x + side * 40, 170}, {centre.x + side * 140, 160 - 8}, 4, 3);
    c.paint(brow, hex(0x5a4a3a), 0.6f);
    // The blurred copy shades the skin around the eyes before the sharp holes are painted over it.
    c.paint(holes.blurred(4), hex(0x3a2a1a), 0.8f);
    c.paint(holes, hex(0x050203));
    c.paint(mouth, hex(0x2a0a0a), 0.9f);
    Mask gild(W, H);
    for (float side : {-1.0f, 1.0f})
        gild.add(380, 150, 650, 270, [&](Vec p) {
            // The same eye shape as in `holes`; the two must change together or the gilding leaves
            // the eye's edge.
            Vec q = {(p.x - centre.x) * side - 82, p.y - 205};
            float lid = 26 - 0.0022f * q.x * q.x * 3.2f;
            float d = std::max(std::fabs(q.y) - lid * 0.75f, std::fabs(q.x) - 52);
            // Keeps the band where d is between 2.5 and 7.5, an outline just outside the hole.
            return std::fabs(d - 5) - 2.5f;
        });
    c.paint(gild, hex(0xc89a3a), 0.9f);
    c.finish(104);
    SaveJpg(Resampled(c, SCREEN_W, SCREEN_H), "mask.jpg");
}
