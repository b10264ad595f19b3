// make_video: renders the show's video, data/video/video.ogg: 35 seconds of
// late-night camcorder footage shot from a car's side window on a slow drive
// past sodium streetlights, with a dark city skyline behind, a passing car's
// lights, two late shops with a neon sign, a failing lamp, grain, tape noise
// and a camcorder timestamp. Theora 640 x 360 (coded 640 x 368), 4:2:0, 25 fps.
//
// Usage: make_video [output.ogg]
// Deterministic: the same file on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "tools/lib/theora_clip.h"

namespace {

const int W = 640, H = 360;        // the picture
const int CODED_H = 368;           // Theora codes in 16-pixel blocks
const int FPS = 25;
const int FRAMES = 35 * FPS;

struct RGB {
    float r, g, b;
};

RGB operator+(RGB a, RGB b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
RGB operator*(RGB a, float k) { return {a.r * k, a.g * k, a.b * k}; }
RGB Mix(RGB a, RGB b, float t) { return a * (1.0f - t) + b * t; }

uint32_t HashU(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// A repeatable number in [0, 1) for integer coordinates.
float Hash(int a, int b = 0, int c = 0)
{
    uint32_t h = HashU((uint32_t)a * 0x9e3779b1U ^ HashU((uint32_t)b + 0x632be5abU) ^ HashU((uint32_t)c * 0x85ebca77U + 7));
    return (h >> 8) * (1.0f / 16777216.0f);
}

float Smooth(float e0, float e1, float x)
{
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

const RGB kSodium = {1.0f, 0.50f, 0.16f};
const RGB kSky = {0.010f, 0.012f, 0.022f};
const RGB kHaze = {0.15f, 0.080f, 0.038f};

// The drive: the camera moves 9 m/s along a row of lamps 28 m apart; 24 m of
// the lamp row fill the picture's width.
const float kSpeed = 9.0f, kLampSpacing = 28.0f, kViewWidth = 24.0f;
const float kHorizon = 205.0f;   // picture row of the skyline's foot
const float kGround = 262.0f;    // picture row where the pavement begins
const float kShopWidth = 300.0f, kShopTop = 150.0f;

float CameraX(float t)
{
    // The car slows a little past the second shop, so the drive breathes.
    return kSpeed * t - 6.0f * Smooth(17.0f, 24.0f, t) * std::sin(t * 0.3f);
}

// Camcorder lettering, 3 x 5 cells per glyph.
const char* Glyph(char ch)
{
    switch (ch) {
    case '0': return "111101101101111";
    case '1': return "010110010010111";
    case '2': return "111001111100111";
    case '3': return "111001111001111";
    case '4': return "101101111001001";
    case '5': return "111100111001111";
    case '6': return "111100111101111";
    case '7': return "111001010010010";
    case '8': return "111101111101111";
    case '9': return "111101111001111";
    case ':': return "000010000010000";
    case '.': return "000000000000010";
    case 'A': return "010101111101101";
    case 'M': return "101111111101101";
    case 'N': return "110101101101101";
    case 'O': return "111101101101111";
    case 'V': return "101101101101010";
    case 'P': return "110101110100100";
    case 'E': return "111100110100111";
    case 'L': return "100100100100111";
    case 'Y': return "101101010010010";
    case '>': return "100110111110100";
    default: return "000000000000000";
    }
}

// Brightness of lamp k at time t: one lamp in a few is failing and flickers.
float LampPower(int k, float t)
{
    if (Hash(k, 11) > 0.2f) return 1.0f;
    float f = Hash(k, (int)std::floor(t * 13.0f), 3);
    return f > 0.45f ? 1.0f : f > 0.2f ? 0.35f : 0.05f;
}

struct Lamp {
    float x;       // pole, picture pixels
    float power;
};

// The scene's colour at picture pixel (x, y) of the frame at time t.
struct Scene {
    float t, cam;
    std::vector<Lamp> lamps;
    std::vector<float> skyline;   // roof row per picture column
    std::vector<float> windows;   // 1 where a column holds a lit window run
    std::vector<float> shops;     // left edges of the shopfronts in the picture, pixels
    bool has_car;                 // a passing car's lights are in the picture
    float car;                    // their position, picture pixels
    float bump;                   // vertical camera shake, pixels

    explicit Scene(float time) : t(time), cam(CameraX(time)), skyline(W), windows(W)
    {
        float px_per_m = W / kViewWidth;
        int first = (int)std::floor((cam - kViewWidth) / kLampSpacing);
        for (int k = first; k <= first + 3; k++) {
            float lx = (k * kLampSpacing - cam) * px_per_m + W * 0.5f;
            if (lx > -400 && lx < W + 400) lamps.push_back({lx, LampPower(k, t)});
        }
        // Skyline blocks drift at a quarter of the lamps' speed.
        for (int x = 0; x < W; x++) {
            float wx = x + cam * px_per_m * 0.25f;
            int block = (int)std::floor(wx / 37.0f);
            float height = 30.0f + 95.0f * Hash(block, 1) * Hash(block, 2);
            skyline[x] = kHorizon - height;
            windows[x] = (Hash(block, (int)std::floor(wx / 6.0f), 5) > 0.86f) ? 1.0f : 0.0f;
        }
        // Two shopfronts on the lamps' side of the street, still lit.
        for (float at : {95.0f, 190.0f}) {
            float sx = (at - cam) * px_per_m + W * 0.5f;
            if (sx > -kShopWidth - 200 && sx < W + 200) shops.push_back(sx);
        }
        // A car overtaking on the far side at 6.5 s, 15.2 s and 28.4 s.
        has_car = false;
        car = 0.0f;
        for (float at : {6.5f, 15.2f, 28.4f}) {
            if (t >= at && t < at + 1.4f) {
                has_car = true;
                car = -300.0f + (t - at) / 1.4f * (W + 600.0f);
            }
        }
        bump = 1.6f * std::sin(t * 7.3f) * std::sin(t * 1.9f) + 0.8f * (Hash((int)(t * 6.0f), 9) - 0.5f);
    }

    RGB Colour(float x, float y) const
    {
        y += bump;
        // Sky, with the city's orange haze above the horizon.
        float haze = Smooth(20.0f, kHorizon + 20.0f, y);
        RGB c = Mix(kSky, kHaze, haze * haze);

        int col = std::clamp((int)x, 0, W - 1);
        if (y > skyline[col] && y < kGround) {
            // Buildings: darker than the haze, a few lit windows.
            c = {0.018f, 0.016f, 0.02f};
            if (windows[col] > 0 && y < kHorizon - 6 && std::fmod(y, 9.0f) < 4.0f &&
                Hash(col / 6, (int)(y / 9.0f), 7) > 0.45f) {
                c = RGB{0.55f, 0.42f, 0.22f} * (0.4f + 0.6f * Hash(col / 6, (int)(y / 9.0f), 8));
            }
        }
        if (y >= kGround) {
            // Pavement: dark, with the kerb's line.
            float d = (y - kGround) / (H - kGround);
            c = RGB{0.030f, 0.026f, 0.024f} * (1.0f - 0.3f * d);
            if (y < kGround + 3) c = {0.06f, 0.055f, 0.05f};
        }

        // Shopfronts: a dark facade, a lit window behind half-closed blinds,
        // a red neon sign that stutters, and light spilling on the pavement.
        for (float sx : shops) {
            float lx = x - sx, ly = y - kShopTop;
            float neon_on = Hash((int)sx / 7, (int)std::floor(t * 9.0f), 41) > 0.18f ? 1.0f : 0.15f;
            if (lx >= 0 && lx < kShopWidth && ly >= 0 && y < kGround) {
                c = {0.035f, 0.026f, 0.022f};
                bool window = lx > 24 && lx < kShopWidth - 24 && y > kShopTop + 40 && y < kGround - 10;
                if (window) {
                    bool slat = std::fmod(y, 7.0f) < 2.0f && y < kShopTop + 85;
                    bool mullion = std::fmod(lx - 24.0f, 84.0f) < 4.0f;
                    float depth = (0.75f + 0.25f * std::sin(lx * 0.03f)) * (1.1f - 0.5f * (ly - 40.0f) / (kGround - kShopTop));
                    c = mullion ? RGB{0.03f, 0.022f, 0.018f}
                        : slat  ? RGB{0.08f, 0.06f, 0.04f}
                                : RGB{0.62f, 0.46f, 0.24f} * depth;
                }
                // "OPEN" in neon tubes, 3 x 5 cells of 7 pixels.
                int gx = (int)std::floor((lx - 90.0f) / 7.0f), gy = (int)std::floor((ly - 10.0f) / 7.0f);
                if (gx >= 0 && gx < 15 && gy >= 0 && gy < 5 && gx % 4 != 3) {
                    const char* g = Glyph("OPEN"[gx / 4]);
                    if (g[gy * 3 + gx % 4] == '1') c = RGB{1.0f, 0.16f, 0.22f} * (1.3f * neon_on);
                }
            }
            // The sign's red halo and the window's spill on the pavement.
            float nx = (lx - 142.0f) / 70.0f, ny = (ly - 27.0f) / 30.0f;
            c = c + RGB{0.9f, 0.1f, 0.16f} * (0.22f * neon_on * std::exp(-(nx * nx + ny * ny)));
            if (y >= kGround) {
                float px = (lx - kShopWidth * 0.5f) / 190.0f, py = (y - kGround) / 45.0f;
                c = c + RGB{0.62f, 0.46f, 0.24f} * (0.16f * std::exp(-(px * px) - py));
            }
        }

        // The lamps: poles, heads and their glow, pools of light below.
        for (const Lamp& lamp : lamps) {
            float dx = x - lamp.x;
            float head_x = lamp.x - 34.0f, head_y = 64.0f;
            bool pole = std::fabs(dx) < 3.5f && y > head_y - 4 && y < kGround + 40;
            bool arm = x > head_x && x < lamp.x && std::fabs(y - (head_y - 6.0f + (lamp.x - x) * -0.12f)) < 2.0f;
            if (pole || arm) c = RGB{0.05f, 0.04f, 0.035f} + kSodium * (0.05f * lamp.power);
            float hx = x - head_x, hy = y - head_y;
            float r2 = hx * hx + hy * hy * 2.2f;
            float glow = 1.6f * std::exp(-r2 / 90.0f) + 0.42f * std::exp(-std::sqrt(r2) / 38.0f) +
                         0.10f * std::exp(-std::sqrt(r2) / 150.0f);
            // The cone of light falling through the damp air.
            if (hy > 0) {
                float spread = hx / (12.0f + 0.55f * hy);
                glow += 0.07f * std::exp(-spread * spread) * std::exp(-hy / 260.0f);
            }
            c = c + kSodium * (glow * lamp.power);
            if (y >= kGround) {
                float px = (x - head_x) / 170.0f, py = (y - (kGround + 50.0f)) / 60.0f;
                c = c + kSodium * (0.22f * lamp.power * std::exp(-(px * px + py * py)));
            }
        }

        // The passing car: two headlights low on the far side and their flare.
        if (has_car) {
            for (float off : {0.0f, 46.0f}) {
                float hx = x - (car + off), hy = y - (kGround - 8.0f);
                float r2 = hx * hx + hy * hy * 3.0f;
                float g = 1.8f * std::exp(-r2 / 50.0f) + 0.3f * std::exp(-std::sqrt(r2) / 60.0f);
                float streak = 0.25f * std::exp(-hy * hy / 6.0f) * std::exp(-std::fabs(hx) / 260.0f);
                c = c + RGB{1.0f, 0.93f, 0.78f} * (g + streak);
            }
        }
        return c;
    }
};

// Writes text into the luma plane at (x, y), each cell scale x scale pixels,
// light with a dark drop shadow.
void DrawText(ClipFrame& f, int x, int y, const char* text, int scale)
{
    for (int pass = 0; pass < 2; pass++) {
        int shadow = pass == 0 ? 2 : 0;
        unsigned char value = pass == 0 ? 24 : 222;
        for (int i = 0; text[i]; i++) {
            const char* g = Glyph(text[i]);
            for (int gy = 0; gy < 5; gy++)
                for (int gx = 0; gx < 3; gx++) {
                    if (g[gy * 3 + gx] != '1') continue;
                    for (int sy = 0; sy < scale; sy++)
                        for (int sx = 0; sx < scale; sx++) {
                            int px = x + i * 4 * scale + gx * scale + sx + shadow;
                            int py = y + gy * scale + sy + shadow;
                            if (px >= 0 && px < f.width && py >= 0 && py < H) f.y[py * f.width + px] = value;
                        }
                }
        }
    }
}

struct Renderer {
    std::vector<RGB> image = std::vector<RGB>((size_t)W * H);

    void Paint(ClipFrame& f)
    {
        float t = (float)f.index / FPS;
        Scene scene(t);
        int n = f.index;

        // The picture, with a line of tape jitter now and then; two threads
        // share the rows.
        auto rows = [&](int from, int to) {
            for (int y = from; y < to; y++) {
                float jitter = Hash(n, y, 21) > 0.985f ? (Hash(n, y, 22) - 0.5f) * 6.0f : 0.0f;
                for (int x = 0; x < W; x++) image[(size_t)y * W + x] = scene.Colour(x + jitter, (float)y);
            }
        };
        std::thread helper(rows, 0, H / 2);
        rows(H / 2, H);
        helper.join();

        // Camera response: lifted warm blacks, soft highlights, vignette,
        // grain heavier in the dark.
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                RGB c = image[(size_t)y * W + x];
                c = {c.r / (1.0f + c.r * 0.6f), c.g / (1.0f + c.g * 0.6f), c.b / (1.0f + c.b * 0.6f)};
                c = c * 1.25f + RGB{0.030f, 0.022f, 0.012f};
                float vx = (x - W * 0.5f) / W, vy = (y - H * 0.5f) / H;
                c = c * (1.0f - 0.9f * (vx * vx + vy * vy));
                float luma = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
                float grain = (Hash(x, y, n * 3 + 1) + Hash(x + 1, y, n * 3 + 2) - 1.0f) * (0.07f - 0.04f * std::min(luma, 1.0f));
                image[(size_t)y * W + x] = c + RGB{grain, grain * 0.95f, grain * 0.9f};
            }
        }

        // To BT.601 studio-range Y'CbCr, chroma averaged over 2 x 2 and
        // smeared sideways a little, as tape does.
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                RGB c = image[(size_t)y * W + x];
                float Y = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
                f.y[y * f.width + x] = (unsigned char)std::clamp((int)std::lround(16.0f + 219.0f * Y), 16, 235);
            }
        }
        std::vector<float> cb((size_t)f.uv_width), cr((size_t)f.uv_width);
        for (int cy = 0; cy < H / 2; cy++) {
            for (int cx = 0; cx < f.uv_width; cx++) {
                float u = 0, v = 0;
                for (int k = 0; k < 4; k++) {
                    RGB c = image[(size_t)(cy * 2 + k / 2) * W + cx * 2 + k % 2];
                    u += -0.1687f * c.r - 0.3313f * c.g + 0.5f * c.b;
                    v += 0.5f * c.r - 0.4187f * c.g - 0.0813f * c.b;
                }
                float noise = (Hash(cx / 3, cy, n * 5 + 3) - 0.5f) * 0.012f;
                cb[cx] = u * 0.25f + noise;
                cr[cx] = v * 0.25f - noise;
            }
            for (int cx = 0; cx < f.uv_width; cx++) {
                float u = 0, v = 0, wsum = 0;
                for (int k = -2; k <= 2; k++) {
                    int at = std::clamp(cx + k, 0, f.uv_width - 1);
                    float w = 3.0f - std::fabs((float)k);
                    u += cb[at] * w;
                    v += cr[at] * w;
                    wsum += w;
                }
                f.u[cy * f.uv_width + cx] = (unsigned char)std::clamp((int)std::lround(128.0f + 224.0f * u / wsum), 16, 240);
                f.v[cy * f.uv_width + cx] = (unsigned char)std::clamp((int)std::lround(128.0f + 224.0f * v / wsum), 16, 240);
            }
        }

        // Head-switching noise in the last lines of the picture.
        for (int y = H - 7; y < H; y++) {
            int shift = 4 + (int)(Hash(n, y, 31) * 14.0f);
            for (int x = W - 1; x >= shift; x--) f.y[y * f.width + x] = f.y[y * f.width + x - shift];
            for (int x = 0; x < shift; x++) f.y[y * f.width + x] = (unsigned char)(16 + 40 * Hash(n, x, y));
        }

        // The camcorder's lettering: "> PLAY" for the first seconds, then
        // the date and a running clock.
        if (t < 4.0f && (n / 12) % 2 == 0) DrawText(f, 28, 24, "> PLAY", 3);
        DrawText(f, 28, H - 46, "NOV.14 1996", 3);
        int seconds = 3 * 3600 + 12 * 60 + 7 + n / FPS;
        char clock[32];
        snprintf(clock, sizeof clock, "AM %d:%02d:%02d", seconds / 3600 % 12, seconds / 60 % 60, seconds % 60);
        DrawText(f, W - 28 - (int)strlen(clock) * 12, H - 46, clock, 3);

        // The coded frame's padding below the picture repeats its last row
        // and chroma row, so nothing shows if a reader includes it.
        for (int y = H; y < CODED_H; y++) memcpy(f.y + y * f.width, f.y + (H - 1) * f.width, f.width);
        for (int y = H / 2; y < f.uv_height; y++) {
            memcpy(f.u + y * f.uv_width, f.u + (H / 2 - 1) * f.uv_width, f.uv_width);
            memcpy(f.v + y * f.uv_width, f.v + (H / 2 - 1) * f.uv_width, f.uv_width);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "data/video/video.ogg";
    Renderer renderer;
    ClipParams params;
    params.frame_width = W;
    params.frame_height = CODED_H;
    params.picture_width = W;
    params.picture_height = H;
    params.fps_numerator = FPS;
    params.fps_denominator = 1;
    params.chroma = CLIP_420;
    params.frames = FRAMES;
    params.quality = 44;
    params.keyframe_interval = 64;
    params.paint = [&](ClipFrame& f) { renderer.Paint(f); };
    params.progress = [](int i) {
        if ((i + 1) % 125 == 0 || i + 1 == FRAMES) printf("make_video: %d/%d frames\n", i + 1, FRAMES);
    };
    printf("make_video: rendering %s (%dx%d, %d fps, %d frames)\n", path, W, H, FPS, FRAMES);
    ClipResult result = WriteTheoraClip(path, params);
    if (!result.ok) {
        fprintf(stderr, "make_video: %s\n", result.error.c_str());
        return 1;
    }
    printf("make_video: wrote %s, %ld bytes\n", path, result.total_bytes);
    return 0;
}
