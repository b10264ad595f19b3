// The painting kit's code: signed distances, masks and canvases, text
// through stb_truetype, and saving.
#include "tools/images/paint.h"

#include <cstdio>
#include <cstdlib>

// The stb libraries are compiled here, once for the whole program.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define STB_PERLIN_IMPLEMENTATION
#include <stb_perlin.h>

const char* const FONT_BOLD = "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraBd.ttf";
const char* const FONT_SERIF = "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraSeBd.ttf";
const char* const FONT_TERMINAL = "/usr/share/fonts/truetype/3270/3270-Regular.ttf";

// --- signed distances (negative inside, in pixels) ----------------------------

float sd_box(Vec p, Vec c, Vec half, float radius)
{
    // The box is shrunk by the radius here and the radius is taken off again at the end, which
    // rounds the corners without changing the overall size. With half width 50, radius 4 and a
    // point 60 to the right, d.x is 14 and the result 10.
    Vec d = {std::fabs(p.x - c.x) - half.x + radius, std::fabs(p.y - c.y) - half.y + radius};
    Vec outside = {std::max(d.x, 0.0f), std::max(d.y, 0.0f)};
    // The first term counts outside the shrunk box, the second inside it; one of them is always
    // zero.
    return length(outside) + std::min(std::max(d.x, d.y), 0.0f) - radius;
}

float sd_segment(Vec p, Vec a, Vec b, float r)
{
    Vec pa = p - a, ba = b - a;
    // Clamping h to the ends gives round caps. The small minimum avoids dividing by zero when a
    // and b coincide, which yields a disc of radius r.
    float h = clamp01(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f));
    return length(pa - ba * h) - r;
}

// Zero lies exactly on the ellipse, but elsewhere the value is an estimate unless both radii are
// equal. With radii 40 and 10, a point 8 pixels beyond the right end gives 0.2 * 10 = 2. Neither
// radius may be zero.
float sd_ellipse(Vec p, Vec c, Vec radii)
{
    Vec q = {(p.x - c.x) / radii.x, (p.y - c.y) / radii.y};
    return (length(q) - 1.0f) * std::min(radii.x, radii.y);
}

// Finds the smallest squared distance to an edge and flips the sign at each crossing, so an odd
// number of crossings means inside and the winding direction doesn't matter. Needs at least one
// point, since v[0] is read at once.
float sd_polygon(Vec p, const std::vector<Vec>& v)
{
    float d = dot(p - v[0], p - v[0]);
    float s = 1.0f;
    // j trails i and starts at the last point, so the closing edge is included without repeating
    // the first point.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, i++) {
        Vec e = v[j] - v[i], w = p - v[i];
        Vec b = w - e * clamp01(dot(w, e) / std::max(dot(e, e), 1e-6f));
        d = std::min(d, dot(b, b));
        // One comparison includes equality and the other doesn't, so a corner level with p isn't
        // counted for both of its edges.
        bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// --- masks and canvases ---------------------------------------------------------

void Mask::polygon(const std::vector<Vec>& pts, float soft)
{
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (Vec p : pts) {
        x0 = std::min(x0, p.x); y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x); y1 = std::max(y1, p.y);
    }
    add(x0, y0, x1, y1, [&](Vec p) { return sd_polygon(p, pts); }, soft);
}

void Mask::polyline(const std::vector<Vec>& pts, float r)
{
    // Round segment ends overlap at the joints, so corners have no gaps. Fewer than two points
    // draw nothing.
    for (size_t i = 1; i < pts.size(); i++) segment(pts[i - 1], pts[i], r);
}

void Mask::subtract(const Mask& other)
{
    // Both masks must have the same size. Full coverage in the other clears a pixel, and partial
    // coverage caps it at the remainder.
    for (size_t i = 0; i < v.size(); i++) v[i] = std::min(v[i], 1.0f - other.v[i]);
}

// Three box blurs along rows and columns come close to a Gaussian. Coverage spreads up to three
// times the radius, so radius 18 reaches 54 pixels.
Mask Mask::blurred(int radius) const
{
    Mask out = *this;
    std::vector<float> line;
    for (int pass = 0; pass < 3; pass++) {
        for (int dir = 0; dir < 2; dir++) {
            int n = dir ? h : w, lines = dir ? w : h;
            line.resize(n);
            for (int l = 0; l < lines; l++) {
                auto idx = [&](int i) { return dir ? (size_t)i * w + l : (size_t)l * w + i; };
                float sum = 0;
                // Positions beyond the ends repeat the end pixel, so the blur doesn't darken
                // towards the border.
                for (int i = -radius; i <= radius; i++) sum += out.v[idx(std::min(n - 1, std::max(0, i)))];
                for (int i = 0; i < n; i++) {
                    line[i] = sum / (2 * radius + 1);
                    // Sliding the window by one adds the pixel entering and drops the one leaving,
                    // so the cost doesn't grow with the radius. Results wait in `line` because the
                    // sum still needs the unblurred values.
                    sum += out.v[idx(std::min(n - 1, i + radius + 1))] - out.v[idx(std::max(0, i - radius))];
                }
                for (int i = 0; i < n; i++) out.v[idx(i)] = line[i];
            }
        }
    }
    return out;
}

void Canvas::paint(const Mask& m, Colour c, float opacity)
{
    paint(m, [&](float, float) { return c; }, opacity);
}

// Adds light instead of covering, so colours may exceed 1 until bytes() clamps them. Alpha is
// untouched, and the mask must match the canvas in size.
void Canvas::glow(const Mask& m, Colour c, int radius, float strength)
{
    Mask g = m.blurred(radius);
    for (size_t i = 0; i < px.size(); i++) {
        float k = g.v[i] * strength * c.a;
        px[i].r += c.r * k;
        px[i].g += c.g * k;
        px[i].b += c.b * k;
    }
}

// Meant as the last step: anything painted later would lack grain and vignette. Pixels are visited
// in a fixed order with two draws apiece, so a seed repeats its grain exactly.
void Canvas::finish(uint64_t seed, float grain, float vignette, float warmth)
{
    Rng rng(seed);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            Colour& c = at(x, y);
            float u = (x + 0.5f) / w - 0.5f, v = (y + 0.5f) / h - 0.5f;
            // At a corner u * u + v * v is close to 0.5, so a vignette of 0.6 leaves 1 - 0.6 * 0.5
            // * 1.6 = 0.52 of the brightness.
            float k = 1.0f - vignette * (u * u + v * v) * 1.6f;
            // Summing two draws favours middle values, so strong specks are rarer than faint ones.
            float n = (rng.uniform() + rng.uniform() - 1.0f) * grain;
            c.r = c.r * k * (1 + 0.06f * warmth) + n;
            c.g = c.g * k * (1 + 0.01f * warmth) + n;
            c.b = c.b * k * (1 - 0.08f * warmth) + n * 1.2f;
        }
}

std::vector<unsigned char> Canvas::bytes(int channels) const
{
    std::vector<unsigned char> out((size_t)w * h * channels);
    for (size_t i = 0; i < px.size(); i++) {
        const Colour& c = px[i];
        float v[4] = {c.r, c.g, c.b, c.a};
        // Clamping comes first because glow and grain can push values outside 0 to 1, which would
        // wrap in a byte. At most 4 channels can be asked for.
        for (int k = 0; k < channels; k++) out[i * channels + k] = (unsigned char)std::lround(clamp01(v[k]) * 255.0f);
    }
    return out;
}

// --- text ---------------------------------------------------------------------

Font::Font(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "make_images: can't open font %s\n", path);
        exit(1);
    }
    fseek(f, 0, SEEK_END);
    data.resize((size_t)ftell(f));
    rewind(f);
    if (fread(data.data(), 1, data.size(), f) != data.size()) {
        fprintf(stderr, "make_images: can't read font %s\n", path);
        exit(1);
    }
    fclose(f);
    // stb_truetype keeps a pointer to these bytes instead of copying them, so `data` has to stay
    // in place, unchanged, as long as the font is used.
    if (!stbtt_InitFont(&info, data.data(), 0)) {
        fprintf(stderr, "make_images: bad font %s\n", path);
        exit(1);
    }
}

// Steps through the text with the same advances and kerning as draw(); centred() relies on the two
// agreeing.
float Font::width(const std::string& text, float size) const
{
    float s = stbtt_ScaleForPixelHeight(&info, size), x = 0;
    for (size_t i = 0; i < text.size(); i++) {
        int advance, lsb;
        // The cast keeps bytes above 127 from turning into negative code points.
        stbtt_GetCodepointHMetrics(&info, (unsigned char)text[i], &advance, &lsb);
        x += advance * s;
        if (i + 1 < text.size()) x += s * stbtt_GetCodepointKernAdvance(&info, (unsigned char)text[i], (unsigned char)text[i + 1]);
    }
    return x;
}

// x is the pen's start and y the baseline. Glyphs merge into the mask, so several calls can build
// up one mask.
void Font::draw(Mask& m, const std::string& text, float x, float y, float size) const
{
    float s = stbtt_ScaleForPixelHeight(&info, size);
    for (size_t i = 0; i < text.size(); i++) {
        int ch = (unsigned char)text[i];
        // The fraction goes to the rasteriser and the whole part into ox: at x = 10.3 the glyph is
        // drawn shifted by 0.3 and placed from column 10. This keeps letter spacing even at small
        // sizes.
        float fx = x - std::floor(x);
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(&info, ch, s, s, fx, 0, &x0, &y0, &x1, &y1);
        int gw = x1 - x0, gh = y1 - y0;
        // A space has an empty box; it skips the drawing but still moves the pen below.
        if (gw > 0 && gh > 0) {
            std::vector<unsigned char> glyph((size_t)gw * gh);
            stbtt_MakeCodepointBitmapSubpixel(&info, glyph.data(), gw, gh, gw, s, s, fx, 0, ch);
            int ox = (int)std::floor(x) + x0, oy = (int)std::lround(y) + y0;
            for (int gy = 0; gy < gh; gy++)
                for (int gx = 0; gx < gw; gx++) {
                    int px = ox + gx, py = oy + gy;
                    if (px < 0 || py < 0 || px >= m.w || py >= m.h) continue;
                    // Taking the larger value keeps overlapping glyph edges from adding up beyond
                    // full coverage.
                    m.at(px, py) = std::max(m.at(px, py), glyph[(size_t)gy * gw + gx] / 255.0f);
                }
        }
        int advance, lsb;
        stbtt_GetCodepointHMetrics(&info, ch, &advance, &lsb);
        x += advance * s;
        if (i + 1 < text.size()) x += s * stbtt_GetCodepointKernAdvance(&info, ch, (unsigned char)text[i + 1]);
    }
}

void Font::centred(Mask& m, const std::string& text, float cx, float baseline, float size) const
{
    draw(m, text, cx - width(text, size) / 2, baseline, size);
}

// Loaded at the first call and kept until the program ends, so a missing font file stops the
// program when a picture first needs it.
const Font& Bold() { static Font f(FONT_BOLD); return f; }
const Font& Serif() { static Font f(FONT_SERIF); return f; }
const Font& Terminal() { static Font f(FONT_TERMINAL); return f; }

// --- output -------------------------------------------------------------------

void SaveJpg(const Canvas& c, const std::string& name)
{
    std::string path = "data/gfx/" + name;
    // Three channels: alpha is dropped, so pictures that need transparency go through SavePng.
    std::vector<unsigned char> b = c.bytes(3);
    if (!stbi_write_jpg(path.c_str(), c.w, c.h, 3, b.data(), 90)) {
        fprintf(stderr, "make_images: can't write %s\n", path.c_str());
        exit(1);
    }
    printf("make_images: %s %dx%d\n", path.c_str(), c.w, c.h);
}

void SavePng(const Canvas& c, const std::string& name)
{
    std::string path = "data/gfx/" + name;
    std::vector<unsigned char> b = c.bytes(4);
    if (!stbi_write_png(path.c_str(), c.w, c.h, 4, b.data(), c.w * 4)) {
        fprintf(stderr, "make_images: can't write %s\n", path.c_str());
        exit(1);
    }
    printf("make_images: %s %dx%d\n", path.c_str(), c.w, c.h);
}

// Averages the source area under each output pixel. The weights for columns and rows are worked
// out once per axis and multiplied together per pixel.
Canvas Resampled(const Canvas& c, int w, int h)
{
    // Source columns or rows that output pixel i covers, with their weights.
    auto spans = [](int from, int to) {
        std::vector<std::vector<std::pair<int, float>>> out(to);
        float scale = (float)from / to;
        for (int i = 0; i < to; i++) {
            // Shrinking 5 to 2 gives a scale of 2.5: output 0 covers source 0 and 1 fully and half
            // of 2, with weights 0.4, 0.4 and 0.2.
            float a = i * scale, b = (i + 1) * scale;
            for (int s = (int)a; s < from && s < b; s++)
                out[i].push_back({s, (std::min(b, s + 1.0f) - std::max(a, (float)s)) / scale});
        }
        return out;
    };
    auto xs = spans(c.w, w), ys = spans(c.h, h);
    Canvas out(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            Colour sum = rgb(0, 0, 0, 0);
            for (auto [sy, wy] : ys[y])
                for (auto [sx, wx] : xs[x]) {
                    const Colour& p = c.px[(size_t)sy * c.w + sx];
                    // Colour is weighted by alpha so that the hidden colour of transparent pixels
                    // doesn't bleed into the edges.
                    float k = wx * wy * p.a;
                    sum.r += p.r * k;
                    sum.g += p.g * k;
                    sum.b += p.b * k;
                    sum.a += k;
                }
            // Dividing by the summed alpha undoes that weighting; where it is zero, the pixel
            // stays fully transparent and nothing is divided.
            out.at(x, y) = sum.a > 0 ? rgb(sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a) : sum;
        }
    return out;
}
