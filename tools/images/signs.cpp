// The handwritten note on its paper, and the lit exit sign.
#include "tools/images/pictures.h"

#include "tools/images/paint.h"

#include <stb_perlin.h>

// --- the handwritten note -----------------------------------------------------------

// One handwritten word: a cursive trochoid with varying loop heights, as a
// pen path.
static std::vector<Vec> Word(Rng& rng, float x, float baseline, int letters, float size, float slant)
{
    // With `letters` at 0 the path is empty, so a caller that takes back() must ask for at least
    // one letter.
    std::vector<Vec> path;
    float t = 0;
    for (int l = 0; l < letters; l++) {
        // Each branch draws a different count of random numbers, so changing a chance or a range
        // here alters all the writing that follows from the same generator.
        float height = rng.uniform() < 0.25f ? size * 2.2f : size * rng.range(0.8f, 1.1f);
        float below = rng.uniform() < 0.12f ? size * 1.4f : 0;
        // t runs on from letter to letter, which joins them into one stroke. At size 9.5 a full
        // turn moves the pen about 15.5 pixels.
        for (int s = 0; s < 16; s++, t += PI * 2 / 16) {
            float loop = std::cos(t);
            // The sine swing (0.35) is larger than the steady advance (0.26), so the pen runs
            // backwards near the baseline and closes a loop.
            float px = x + t * size * 0.26f - size * 0.35f * std::sin(t);
            // The height term is zero where a letter begins, so a new height causes no jump there.
            // The descender acts only for loop above 0.9 and reaches its full depth at 1.
            float py = baseline - (0.5f - 0.5f * loop) * height + (loop > 0.9f ? below * (loop - 0.9f) * 10 : 0);
            // Points higher above the baseline are pushed further right, which makes the slant.
            path.push_back({px + (baseline - py) * slant, py + rng.range(-0.4f, 0.4f)});
        }
    }
    return path;
}

// The layers go down in physical order: table, shadow, paper, rules, ink and stain. The lamp light
// then scales them all together.
void Note()
{
    const int W = 1024, H = 512;
    Canvas c(W, H);
    c.fill([&](float x, float y) {
        // Noise is sampled ten times more finely down than across, which stretches it into
        // horizontal streaks.
        float grain = 0.85f + 0.15f * stb_perlin_noise3(x * 0.02f, y * 0.2f, 0, 0, 0, 0);
        return scale(hex(0x2a1a10), grain * (1.2f - 0.8f * (x / W)));
    });
    // The paper: slightly turned, with a shadow and a fold.
    const float angle = -0.05f;
    const Vec centre = {520, 256}, half = {330, 220};
    auto paper_sd = [&](Vec p) {
        // The point is turned back into the paper's own axes, so a plain upright box can be
        // measured there.
        Vec q = p - centre;
        Vec r = {q.x * std::cos(angle) + q.y * std::sin(angle), -q.x * std::sin(angle) + q.y * std::cos(angle)};
        return sd_box(r + centre, centre, half, 3);
    };
    Mask paper(W, H), paper_shadow(W, H);
    paper.add(150, 0, 900, 512, paper_sd);
    // Sampling at p minus the offset moves the shape right by 14 and down by 16.
    paper_shadow.add(150, 0, 920, 512, [&](Vec p) { return paper_sd(p - Vec{14, 16}); });
    c.paint(paper_shadow.blurred(10), hex(0x000000), 0.7f);
    c.paint(paper, [&](float x, float y) {
        // The distance from the paper's turned centre line. The reversed limits of smooth give 1
        // on the line and 0 from 6 pixels away.
        float fold = std::fabs((x - 520) * std::cos(angle) + (y - 256) * std::sin(angle));
        float k = 1.0f - 0.08f * smooth(6, 0, fold) - 0.1f * (y / H);
        return scale(hex(0xeadfc4), k);
    });
    Mask ruled(W, H);
    for (int i = 0; i < 10; i++) {
        float y = 110 + i * 34;
        // For so small an angle, x times the angle stands in for the tangent: the right end rises
        // 15.75 pixels.
        ruled.segment({205, y + (205 - 520) * angle}, {835, y + (835 - 520) * angle}, 0.6f);
    }
    c.paint(ruled, hex(0x8aa6c0), 0.35f);

    // The handwriting, in blue-black ink, line by line with the paper's slant.
    Rng rng(41);
    Mask ink(W, H);
    for (int line = 0; line < 8; line++) {
        float y = 104 + line * 34;
        // The first line is a short one at the right, the second is indented by 30, and the last
        // stops early.
        float x = line == 0 ? 620 : 220 + (line == 1 ? 30 : 0);
        float end = line == 0 ? 800 : (line == 7 ? 520 : 800);
        while (x < end) {
            // Gives 2 to 7 letters, so word.back() below has a point to return.
            int letters = 2 + rng.below(6);
            float base = y + (x - 520) * angle;  // the paper's slant
            std::vector<Vec> word = Word(rng, x, base, letters, 9.5f, 0.25f);
            ink.polyline(word, 1.25f);
            x = word.back().x + rng.range(14, 24);
        }
    }
    // Signature with a flourish, and an underline.
    std::vector<Vec> sig = Word(rng, 560, 410 + 40 * angle, 6, 14, 0.35f);
    ink.polyline(sig, 1.6f);
    ink.segment({550, 424 + 40 * angle}, {780, 424 + 260 * angle}, 1.3f);
    // All strokes share one mask, so crossings do not darken the ink.
    c.paint(ink, hex(0x1a2344), 0.92f);
    // A coffee ring.
    Mask ring(W, H);
    // The absolute distance less 3 turns the disc into a band 6 pixels wide around radius 62.
    ring.add(650, 300, 860, 500, [&](Vec p) { return std::fabs(sd_circle(p, {760, 400}, 62)) - 3; }, 2);
    c.paint(ring, hex(0x7a4a22), 0.3f);
    // Lamp light from the top left.
    c.fill([&](float x, float y) {
        // Truncating the pixel centre gives back the pixel's own index, so each pixel is read
        // before it is overwritten.
        Colour d = c.at((int)x, (int)y);
        float l = 1.15f - 0.9f * std::hypot((x - 300) / 900, (y - 60) / 600);
        // The floor keeps far corners visible: at (1020, 500) l is about 0.17 and 0.2 is used.
        return scale(d, std::max(0.2f, l));
    });
    c.finish(105);
    SaveJpg(Resampled(c, SCREEN_W, SCREEN_H), "note.jpg");
}

// --- the exit sign -----------------------------------------------------------------

void ExitSign()
{
    const int W = 1024, H = 512;
    Canvas c(W, H);
    c.fill([&](float x, float y) {
        // Full brightness within 80 pixels of the middle column, fading to none at 520.
        float corridor = smooth(520, 80, std::fabs(x - 512));
        return mix(hex(0x07090a), hex(0x141a18), corridor * (1 - y / H * 0.5f));
    });
    Mask sign(W, H), face(W, H), text(W, H), man(W, H);
    // The housing is 14 pixels larger than the face on each side and shows as its frame.
    sign.box({512, 200}, {250, 90}, 10);
    face.box({512, 200}, {236, 76}, 6);
    Bold().centred(text, "EXIT", 580, 240, 110);
    // The running man and his arrow, drawn with round strokes.
    man.circle({345, 150}, 13);
    // Limbs share end points, such as the hip at (325, 215), so the round ends merge into one
    // silhouette.
    man.segment({338, 168}, {325, 215}, 9);      // torso
    man.segment({333, 178}, {360, 196}, 6);      // arm forward
    man.segment({360, 196}, {376, 182}, 6);
    man.segment({333, 180}, {306, 188}, 6);      // arm back
    man.segment({325, 215}, {352, 238}, 7);      // front leg
    man.segment({352, 238}, {352, 262}, 7);
    man.segment({325, 215}, {306, 240}, 7);      // back leg
    man.segment({306, 240}, {286, 236}, 7);
    man.polygon({{390, 190}, {420, 190}, {420, 178}, {446, 202}, {420, 226}, {420, 214}, {390, 214}});
    c.glow(sign, hex(0x30ff7a), 80, 0.55f);
    c.paint(sign, hex(0x1c2220));
    c.paint(face, [&](float, float y) { return vgradient(hex(0x19c45a), hex(0x0d8a3c), y - 124, 152); });
    // Added after the face is painted, so the letters' light falls on the green.
    c.glow(text, hex(0xd8ffe4), 6, 0.8f);
    c.paint(text, hex(0xf4fff6));
    c.paint(man, hex(0xf4fff6));
    Mask spill(W, H);
    spill.ellipse({512, 420}, {360, 70}, 60);
    c.paint(spill, hex(0x1a8a4a), 0.25f);
    Mask rail(W, H);
    rail.box({512, 302}, {230, 6});
    c.paint(rail, hex(0x0a0d0c));
    // Warmth is below the default of 1.
    c.finish(106, 0.05f, 0.6f, 0.4f);
    SaveJpg(Resampled(c, SCREEN_W, SCREEN_H), "exit.jpg");
}
