// The painting kit every picture of make_images is made with.
//
// Painting is done with signed distance functions into coverage masks, then
// composited in float RGBA; text comes from the Vera and 3270 faces through
// stb_truetype. Everything random comes from fixed seeds, so the output is
// the same on every run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <stb_truetype.h>

const float PI = 3.14159265f;

// --- basics -------------------------------------------------------------------

struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed * 6364136223846793005ull + 1442695040888963407ull) {}
    uint32_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        uint32_t x = (uint32_t)(((state >> 18) ^ state) >> 27);
        uint32_t rot = (uint32_t)(state >> 59);
        return (x >> rot) | (x << ((32 - rot) & 31));
    }
    float uniform() { return (next() >> 8) * (1.0f / 16777216.0f); }
    float range(float a, float b) { return a + (b - a) * uniform(); }
    int below(int n) { return (int)(uniform() * n) % n; }
};

struct Colour {
    float r, g, b, a;
};

inline Colour rgb(float r, float g, float b, float a = 1.0f) { return {r, g, b, a}; }
inline Colour hex(uint32_t v, float a = 1.0f)
{
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, a};
}
inline Colour mix(Colour x, Colour y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}
inline Colour scale(Colour c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

inline float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
inline float smooth(float e0, float e1, float x)
{
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// From top at y = 0 to bottom at y = h, held at the ends.
inline Colour vgradient(Colour top, Colour bottom, float y, float h) { return mix(top, bottom, clamp01(y / h)); }

struct Vec {
    float x, y;
};
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator*(Vec a, float k) { return {a.x * k, a.y * k}; }
inline float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
inline float length(Vec a) { return std::sqrt(dot(a, a)); }

// --- signed distances (negative inside, in pixels) ----------------------------

inline float sd_circle(Vec p, Vec c, float r) { return length(p - c) - r; }
// A box of centre c and half size `half`, its corners rounded by `radius`.
float sd_box(Vec p, Vec c, Vec half, float radius = 0);
// A stroke of half width r from a to b, with round ends.
float sd_segment(Vec p, Vec a, Vec b, float r);
// The distance in the circle the ellipse is squashed from, times the smaller
// radius: exact for a circle, an estimate otherwise.
float sd_ellipse(Vec p, Vec c, Vec radii);
// Any simple polygon, either winding.
float sd_polygon(Vec p, const std::vector<Vec>& v);

// --- masks and canvases ---------------------------------------------------------

// Coverage from 0 to 1 per pixel. The shapes are added with a maximum, so
// overlapping shapes make one shape.
struct Mask {
    int w, h;
    std::vector<float> v;
    Mask(int w_, int h_) : w(w_), h(h_), v((size_t)w_ * h_, 0.0f) {}
    float& at(int x, int y) { return v[(size_t)y * w + x]; }
    float get(int x, int y) const { return v[(size_t)y * w + x]; }

    // Adds the inside of an SDF (anti-aliased over `soft` pixels), visiting
    // only the pixels of the box (x0, y0)-(x1, y1).
    template <typename F>
    void add(float x0, float y0, float x1, float y1, F sdf, float soft = 1.0f)
    {
        int ix0 = std::max(0, (int)std::floor(x0) - 2), iy0 = std::max(0, (int)std::floor(y0) - 2);
        int ix1 = std::min(w, (int)std::ceil(x1) + 2), iy1 = std::min(h, (int)std::ceil(y1) + 2);
        for (int y = iy0; y < iy1; y++)
            for (int x = ix0; x < ix1; x++) {
                float d = sdf(Vec{x + 0.5f, y + 0.5f});
                float c = clamp01(0.5f - d / soft);
                if (c > at(x, y)) at(x, y) = c;
            }
    }
    void circle(Vec c, float r, float soft = 1) { add(c.x - r, c.y - r, c.x + r, c.y + r, [&](Vec p) { return sd_circle(p, c, r); }, soft); }
    void box(Vec c, Vec half, float radius = 0, float soft = 1)
    {
        add(c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y, [&](Vec p) { return sd_box(p, c, half, radius); }, soft);
    }
    void segment(Vec a, Vec b, float r, float soft = 1)
    {
        add(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r,
            [&](Vec p) { return sd_segment(p, a, b, r); }, soft);
    }
    void ellipse(Vec c, Vec radii, float soft = 1)
    {
        add(c.x - radii.x, c.y - radii.y, c.x + radii.x, c.y + radii.y, [&](Vec p) { return sd_ellipse(p, c, radii); }, soft);
    }
    void polygon(const std::vector<Vec>& pts, float soft = 1);
    // Round strokes of half width r through the points.
    void polyline(const std::vector<Vec>& pts, float r);
    // Cuts the other mask (of the same size) out of this one.
    void subtract(const Mask& other);
    // Three box blurs: close to a Gaussian of the given radius.
    Mask blurred(int radius) const;
};

// Float RGBA pixels, straight (not premultiplied) alpha.
struct Canvas {
    int w, h;
    std::vector<Colour> px;
    Canvas(int w_, int h_, Colour c = rgb(0, 0, 0, 1)) : w(w_), h(h_), px((size_t)w_ * h_, c) {}
    Colour& at(int x, int y) { return px[(size_t)y * w + x]; }

    // Sets every pixel to colour_at(x, y), taken at the pixel's centre.
    template <typename F>
    void fill(F colour_at)
    {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) at(x, y) = colour_at(x + 0.5f, y + 0.5f);
    }
    // Paints colour_at through the mask ("over" compositing).
    template <typename F>
    void paint(const Mask& m, F colour_at, float opacity = 1.0f)
    {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                float c = m.get(x, y);
                if (c <= 0) continue;
                Colour s = colour_at(x + 0.5f, y + 0.5f);
                float a = c * s.a * opacity;
                Colour& d = at(x, y);
                float out_a = a + d.a * (1 - a);
                if (out_a <= 0) continue;
                d.r = (s.r * a + d.r * d.a * (1 - a)) / out_a;
                d.g = (s.g * a + d.g * d.a * (1 - a)) / out_a;
                d.b = (s.b * a + d.b * d.a * (1 - a)) / out_a;
                d.a = out_a;
            }
    }
    void paint(const Mask& m, Colour c, float opacity = 1.0f);
    // Adds light: the mask blurred, times the colour (colour only, alpha kept).
    void glow(const Mask& m, Colour c, int radius, float strength = 1.0f);
    // The common look of the photographs: warm, soft-cornered, grainy.
    void finish(uint64_t seed, float grain = 0.045f, float vignette = 0.55f, float warmth = 1.0f);
    // The pixels as 8-bit RGB (channels 3) or RGBA (channels 4), rows top down.
    std::vector<unsigned char> bytes(int channels) const;
};

// --- text ---------------------------------------------------------------------

// A TrueType face read whole from a file; a face that cannot be read ends the
// program.
struct Font {
    std::vector<unsigned char> data;
    stbtt_fontinfo info;
    explicit Font(const char* path);
    // The advance of the text, kerning included, at `size` pixels tall.
    float width(const std::string& text, float size) const;
    // Draws text with its baseline at y, starting at x, `size` pixels tall.
    void draw(Mask& m, const std::string& text, float x, float y, float size) const;
    // Draws text centred on cx.
    void centred(Mask& m, const std::string& text, float cx, float baseline, float size) const;
};

// The three faces, loaded on first use: Vera Sans Bold, Vera Serif Bold and
// the 3270 terminal face.
const Font& Bold();
const Font& Serif();
const Font& Terminal();

// --- output -------------------------------------------------------------------

// Write the canvas as data/gfx/<name> and report it on stdout; a file that
// cannot be written ends the program. JPEG at quality 90 drops the alpha.
void SaveJpg(const Canvas& c, const std::string& name);
void SavePng(const Canvas& c, const std::string& name);

// Pictures that fill the frame are painted on a 1024 x 512 canvas and stored
// at the window's size: the scenes stretch them over the whole frame, so that
// is the size they are seen at, and the renderer then samples them one to one
// instead of filtering between mipmap levels on every pixel.
const int SCREEN_W = 640, SCREEN_H = 360;

// The canvas scaled to w x h by area averaging (alpha-weighted, so colour
// under transparent pixels does not bleed into edges).
Canvas Resampled(const Canvas& c, int w, int h);
