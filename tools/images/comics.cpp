// The comic pages: a police story and a drip story on alternating pages, each
// page split into panels with halftone shading, balloons and captions.
#include "tools/images/pictures.h"

#include <functional>

#include "tools/images/paint.h"

// --- comic pages ------------------------------------------------------------------

// Halftone dots of the given ink over the region of the mask, tone from 0
// (no dots) to 1 (solid), on a 7-pixel screen turned 45 degrees.
static void Halftone(Canvas& c, const Mask& region, Colour ink, const std::function<float(float, float)>& tone)
{
    // Dots are gathered in a mask of their own and laid down by one paint call at the end, so the
    // ink's alpha is applied once per pixel.
    Mask dots(c.w, c.h);
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++) {
            if (region.get(x, y) <= 0) continue;
            // The axes run along the two diagonals, and one unit of u or v is one 7-pixel screen
            // cell. The factor 0.7071 keeps lengths unchanged by the 45-degree turn.
            float u = (x + y) * 0.7071f / 7.0f, v = (x - y) * 0.7071f / 7.0f;
            float du = u - std::floor(u) - 0.5f, dv = v - std::floor(v) - 0.5f;
            // The square root makes a dot's area, not its radius, follow the tone: tone 0.25 gives
            // radius 0.31 cells against 0.62 for tone 1. Neighbouring dots start to touch at
            // radius 0.5, a tone of about 0.65.
            float r = std::sqrt(clamp01(tone(x + 0.5f, y + 0.5f))) * 0.62f;
            // Back from cells to pixels, so that the clamp below gives the dot an edge one pixel
            // wide whatever its size.
            float d = (std::sqrt(du * du + dv * dv) - r) * 7.0f;
            dots.at(x, y) = clamp01(0.5f - d) * region.get(x, y);
        }
    c.paint(dots, ink);
}

// Splits the page into panels: a row of one or two on top, two or three below.
static std::vector<std::pair<Vec, Vec>> Panels(Rng& rng, int W, int H)
{
    const float gap = 10, margin = 14;
    std::vector<std::pair<Vec, Vec>> panels;
    // The split is the middle of the gutter between the rows. For H = 360 it lies between 162 and
    // 216, and the rows stop 5 pixels short of it on either side.
    float split = rng.range(0.45f, 0.6f) * H;
    int top = 1 + rng.below(2), bottom = 2 + rng.below(2);
    for (int row = 0; row < 2; row++) {
        int n = row ? bottom : top;
        float y0 = row ? split + gap / 2 : margin, y1 = row ? H - margin : split - gap / 2;
        float x = margin;
        for (int i = 0; i < n; i++) {
            float remaining = W - margin - x;
            // The last panel takes exactly what is left, so the row ends on the right margin.
            // Earlier ones take an equal share varied by up to a fifth: with W = 640 and two
            // panels, 612 remain and the first is 306 * 0.8 - 5 = 239.8 to 306 * 1.2 - 5 = 362.2
            // wide.
            float w = i == n - 1 ? remaining : remaining / (n - i) * rng.range(0.8f, 1.2f) - gap / 2;
            panels.push_back({{x, y0}, {x + w, y1}});
            x += w + gap;
        }
    }
    return panels;
}

// Turns corner points into the centre and half size that box() takes. Callers also use the result
// as a stencil, taking the minimum with another mask to cut a drawing off at the panel's edge.
static Mask PanelMask(int W, int H, Vec a, Vec b)
{
    Mask m(W, H);
    m.box((a + b) * 0.5f, (b - a) * 0.5f);
    return m;
}

// `at` is the balloon's centre and `tail` the tip of its pointer. The rim comes from painting a
// slightly larger dark shape first and the paper shape over it, which also hides the seam where
// the tail meets the ellipse.
static void Balloon(Canvas& c, Vec at, const std::string& text, float size, Vec tail)
{
    float w = Bold().width(text, size) + size * 1.2f, h = size * 1.8f;
    Mask outline(c.w, c.h), fill(c.w, c.h), letters(c.w, c.h);
    outline.ellipse(at, {w / 2 + 3, h / 2 + 3});
    // The tail's base starts 6 pixels above the bottom of the ellipse so that the two shapes
    // overlap without a notch.
    outline.polygon({{at.x - 10, at.y + h / 2 - 6}, {at.x + 12, at.y + h / 2 - 6}, tail});
    fill.ellipse(at, {w / 2, h / 2});
    // A narrower tail that stops 5 pixels above the tip leaves dark outline showing along both
    // sides and at the point.
    fill.polygon({{at.x - 7, at.y + h / 2 - 8}, {at.x + 9, at.y + h / 2 - 8}, tail + Vec{0, -5}});
    // The baseline sits 0.36 of the size below the centre, about half the height of a capital,
    // which puts the capitals in the middle.
    Bold().centred(letters, text, at.x, at.y + size * 0.36f, size);
    c.paint(outline, hex(0x111111));
    c.paint(fill, hex(0xfbf6e6));
    c.paint(letters, hex(0x111111));
}

// Here `at` is the top left corner of the paper, not its centre. The text has 8 pixels of room at
// either end, and size 15 gives a strip 18 pixels high with a 2-pixel dark rim around it.
static void Caption(Canvas& c, Vec at, const std::string& text, float size, Colour paper)
{
    float w = Bold().width(text, size) + 16;
    Mask box(c.w, c.h), border(c.w, c.h), letters(c.w, c.h);
    border.box({at.x + w / 2, at.y + size * 0.6f}, {w / 2 + 2, size * 0.6f + 2});
    box.box({at.x + w / 2, at.y + size * 0.6f}, {w / 2, size * 0.6f});
    Bold().draw(letters, text, at.x + 8, at.y + size * 0.98f, size);
    c.paint(border, hex(0x111111));
    c.paint(box, paper);
    c.paint(letters, hex(0x111111));
}

// Called after the panels' contents are painted, so the lines cover the edges of the artwork.
static void PanelBorders(Canvas& c, const std::vector<std::pair<Vec, Vec>>& panels)
{
    Mask border(c.w, c.h);
    for (auto& p : panels)
        border.add(p.first.x - 3, p.first.y - 3, p.second.x + 3, p.second.y + 3, [&](Vec q) {
            return std::fabs(sd_box(q, (p.first + p.second) * 0.5f, (p.second - p.first) * 0.5f)) - 1.8f;
        });
    c.paint(border, hex(0x101010));
}

// The police story: night streets, a cop under the light bar, sirens.
void CopPage(int n)
{
    const int W = 640, H = 360;
    // The seed depends on the page number alone, so a page comes out the same on each run. Adding,
    // removing or reordering a random draw changes whatever is drawn after it.
    Rng rng(200 + n);
    Canvas c(W, H, hex(0xf1e8d0));
    std::vector<std::pair<Vec, Vec>> panels = Panels(rng, W, H);
    const char* lines[] = {"FREEZE!", "WHO'S THERE?", "DROP IT!", "NOT AGAIN...", "HE'S GONE!", "COVER ME!",
                           "IT'S TOO LATE", "STAY DOWN!", "LISTEN..."};
    for (size_t i = 0; i < panels.size(); i++) {
        Vec a = panels[i].first, b = panels[i].second;
        Vec mid = (a + b) * 0.5f, size = b - a;
        Mask panel = PanelMask(W, H, a, b);
        // `red` is the colour of the siren; the sky takes the contrasting one. Neighbouring panels
        // alternate, and so does the same panel on successive pages.
        bool red = (i + n) % 2 == 0;
        Colour sky = red ? hex(0x2a3a7a) : hex(0x6a1a2a);
        c.paint(panel, [&](float, float y) { return vgradient(sky, hex(0x120e18), y - a.y, size.y); });
        // Dots thicken downwards, from tone 0.15 at the panel's top to 0.75 at its bottom.
        Halftone(c, panel, hex(0x05060a, 0.6f), [&](float, float y) { return 0.15f + 0.6f * (y - a.y) / size.y; });
        // Skyline.
        Mask city(W, H);
        // Buildings overlap freely because their spacing and widths are drawn separately. The
        // centre lies a fifth of the panel above its bottom, so roofs reach between 38% and 65% of
        // its height.
        for (float x = a.x; x < b.x; x += rng.range(18, 40))
            city.box({x, b.y - size.y * 0.2f}, {rng.range(8, 18), size.y * rng.range(0.18f, 0.45f)});
        Mask clip = panel;
        // Keeping the smaller coverage cuts off buildings that stick out at the sides of the
        // panel.
        for (size_t k = 0; k < city.v.size(); k++) city.v[k] = std::min(city.v[k], clip.v[k]);
        c.paint(city, hex(0x0a0a12));
        // A siren light: red or blue glow.
        Mask light(W, H);
        light.circle({a.x + size.x * rng.range(0.2f, 0.8f), a.y + size.y * 0.3f}, 6);
        // The lamp's mask is used for the glow alone and is never painted as a disc. The light is
        // added to whatever lies beneath, so the sky and skyline have to be painted first.
        c.glow(light, red ? hex(0xff3030) : hex(0x3070ff), 18, 1.2f);
        // The cop: cap and shoulders, in silhouette.
        if (i % 2 == 0) {
            Mask cop(W, H);
            // The figure is laid out for a panel 180 pixels high and scaled to the real one. It
            // stands on the panel's bottom edge with the cap's top 160 units up, so its head stays
            // inside at any scale.
            float s = size.y / 180, x = a.x + size.x * rng.range(0.3f, 0.7f), y = b.y;
            cop.ellipse({x, y - 120 * s}, {24 * s, 28 * s});
            cop.box({x, y - 150 * s}, {28 * s, 10 * s}, 3);
            cop.box({x + 4 * s, y - 140 * s}, {34 * s, 4 * s});
            cop.polygon({{x - 60 * s, y}, {x + 60 * s, y}, {x + 48 * s, y - 84 * s}, {x - 48 * s, y - 84 * s}});
            for (size_t k = 0; k < cop.v.size(); k++) cop.v[k] = std::min(cop.v[k], panel.v[k]);
            c.paint(cop, hex(0x08080c));
            Mask badge(W, H);
            badge.polygon({{x - 20 * s, y - 62 * s}, {x - 12 * s, y - 70 * s}, {x - 4 * s, y - 62 * s}, {x - 12 * s, y - 50 * s}});
            c.paint(badge, hex(0xe8c050));
        }
        // A balloon goes into the second panel, and into the third as well when the page has just
        // three. Page 4 gives its second panel line (4 + 1) % 9 = 5, "COVER ME!".
        if (i == 1 || (panels.size() == 3 && i == 2))
            Balloon(c, {mid.x, a.y + 30}, lines[(n + i) % 9], 15, {mid.x + 20, a.y + 70});
    }
    PanelBorders(c, panels);
    Caption(c, {22, 20}, "COPKILLER  #" + std::to_string(n), 15, hex(0xf6d64a));
    c.finish(300 + n, 0.03f, 0.3f, 0.6f);
    SaveJpg(c, "copkiller" + std::to_string(n) + ".jpg");
}

// The drip story: drops, splashes and a "PRIP!" burst.
void PripPage(int n)
{
    const int W = 640, H = 360;
    Rng rng(400 + n);
    Canvas c(W, H, hex(0xf4ecd8));
    std::vector<std::pair<Vec, Vec>> panels = Panels(rng, W, H);
    const uint32_t palette[] = {0x4ab0c8, 0xf08a3a, 0x9ad06a, 0xe05a8a, 0xf0d040};
    for (size_t i = 0; i < panels.size(); i++) {
        Vec a = panels[i].first, b = panels[i].second;
        Vec mid = (a + b) * 0.5f, size = b - a;
        Mask panel = PanelMask(W, H, a, b);
        // A page has at most five panels and the palette five colours, so no colour repeats within
        // a page.
        Colour paper = hex(palette[(n + i) % 5]);
        c.paint(panel, paper);
        // The ink is a darker shade of the panel's own paper. Dots vanish at the centre and reach
        // tone 0.5 at 0.6 of the panel's width from it, leaving the middle clear.
        Halftone(c, panel, scale(paper, 0.55f), [&](float x, float y) {
            return 0.5f * clamp01(std::hypot(x - mid.x, y - mid.y) / (0.6f * size.x));
        });
        if (i == 0) {
            // Action lines and the burst.
            Mask speed(W, H);
            for (int k = 0; k < 26; k++) {
                float t = k / 26.0f * 2 * PI + rng.range(0, 0.1f);
                // Rays start outside the middle of the burst and are as long as the panel is wide,
                // so they overshoot its edges; the clipping after the loop trims them.
                speed.segment({mid.x + std::cos(t) * size.y * 0.35f, mid.y + std::sin(t) * size.y * 0.35f},
                              {mid.x + std::cos(t) * size.x, mid.y + std::sin(t) * size.x}, 1.2f);
            }
            for (size_t k = 0; k < speed.v.size(); k++) speed.v[k] = std::min(speed.v[k], panel.v[k]);
            c.paint(speed, hex(0x111111), 0.8f);
            std::vector<Vec> star;
            for (int k = 0; k < 24; k++) {
                // Alternate corners fall back to 0.55 of the radius, which makes 12 points out of
                // 24 corners. In a panel 306 by 200 the radius is min(128.5, 92) = 92 for tips and
                // 50.6 for notches, before the 1.3 stretch sideways.
                float t = k / 24.0f * 2 * PI, r = (k % 2 ? 0.55f : 1.0f) * std::min(size.x * 0.42f, size.y * 0.46f);
                star.push_back({mid.x + std::cos(t) * r * 1.3f, mid.y + std::sin(t) * r});
            }
            Mask burst(W, H), edge(W, H), word(W, H);
            // Subtracting 3 from the distance grows the star by 3 pixels; painted beneath the
            // burst, it shows as an outline.
            edge.add(a.x, a.y, b.x, b.y, [&](Vec p) { return sd_polygon(p, star) - 3; });
            burst.polygon(star);
            float fs = std::min(size.y * 0.3f, size.x * 0.18f);
            Bold().centred(word, "PRIP!", mid.x, mid.y + fs * 0.36f, fs);
            c.paint(edge, hex(0x111111));
            c.paint(burst, hex(0xfff3a0));
            Mask shadow = word;
            // The copy supplies a mask of the right size. It must be emptied first, since drawing
            // text keeps the larger coverage and the unshifted word would stay in it.
            for (size_t k = 0; k < shadow.v.size(); k++) shadow.v[k] = 0;
            Bold().centred(shadow, "PRIP!", mid.x + 3, mid.y + fs * 0.36f + 3, fs);
            c.paint(shadow, hex(0x111111));
            c.paint(word, hex(0xe0302a));
        } else {
            // A falling drop and its rings.
            Mask drop(W, H), rings(W, H), shine(W, H);
            float r = std::min(size.x, size.y) * 0.16f;
            Vec d = {a.x + size.x * rng.range(0.3f, 0.7f), a.y + size.y * 0.38f};
            drop.circle(d, r);
            // The triangle's base corners lie almost on the circle (0.86 and 0.5 of the radius),
            // so its sides run into the round part without a step. The tip is 2.6 radii above the
            // centre.
            drop.polygon({{d.x, d.y - 2.6f * r}, {d.x + 0.86f * r, d.y - 0.5f * r}, {d.x - 0.86f * r, d.y - 0.5f * r}});
            shine.ellipse({d.x - r * 0.35f, d.y - r * 0.1f}, {r * 0.18f, r * 0.35f});
            for (int k = 1; k <= 3; k++)
                rings.add(a.x, a.y, b.x, b.y, [&](Vec p) {
                    // sd_ellipse scales by the smaller radius, here a quarter of the larger. The
                    // stroke is therefore 3 pixels thick at the top and bottom of a ring but about
                    // 12 at its left and right ends, like a flat ripple.
                    return std::fabs(sd_ellipse(p, {d.x, b.y - size.y * 0.16f}, {k * r * 1.2f, k * r * 0.3f})) - 1.5f;
                });
            for (size_t k = 0; k < rings.v.size(); k++) rings.v[k] = std::min(rings.v[k], panel.v[k]);
            c.paint(rings, hex(0x1a3a6a));
            c.paint(drop, hex(0x2a6ac8));
            c.paint(shine, hex(0xe8f4ff));
            Mask small(W, H);
            float fs = size.y * 0.16f;
            Bold().draw(small, n % 2 ? "prip" : "prip...", a.x + 12, b.y - 14, fs);
            c.paint(small, hex(0x111111));
        }
    }
    PanelBorders(c, panels);
    // Grain has its own seed range, apart from the layout's, and comes last so that it covers
    // lettering and borders too.
    c.finish(500 + n, 0.03f, 0.3f, 0.4f);
    SaveJpg(c, "prip" + std::to_string(n) + ".jpg");
}
