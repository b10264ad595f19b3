// Atlas packing: the glyph boxes of every printable ASCII character of the
// console's four fonts (a bitmap plus its spare column and row, as texture
// fonts request them) and their four solid-glyph boxes, packed into a
// 512 x 512 atlas by our skyline packer in request order (ASCII order, and
// the order the typing recordings first use the characters), in the
// tallest-first order stb uses, and side by side by stb_rect_pack's skyline
// packers on the same boxes (stb sorts them by height itself). Occupancy is
// the area handed out over the area of the packing's extent (usable width x
// the lowest bottom edge).
#include "engine/console/typing.h"
#include "toolkit/texture-atlas.h"
#include "toolkit/texture-font.h"

#include <benchmark/benchmark.h>

#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Box {
    int w, h;
};

std::string FontPath(const char* name, const char* system)
{
    std::string copy = std::string(VORNAK_SOURCE_DIR "/vellumar_fonts/") + name;
    return access(copy.c_str(), R_OK) == 0 ? copy : std::string(system);
}

// Every printable ASCII character, in the order the two typing recordings
// first type them, then the ones they never type.
std::vector<FT_ULong> RecordingOrder()
{
    std::vector<FT_ULong> order;
    auto add = [&](FT_ULong c) {
        if (c >= 32 && c < 127 && std::find(order.begin(), order.end(), c) == order.end())
            order.push_back(c);
    };
    for (unsigned char key : keyrec) add(key);
    for (unsigned char key : keyrec2) add(key);
    for (FT_ULong c = 32; c < 127; ++c) add(c);
    return order;
}

// The boxes the console's fonts ask for: the four solid glyphs at creation,
// then each font's characters in `order` (the console draws with the
// terminal font only, so in the show only its characters come after the
// solid glyphs).
std::vector<Box> FontBoxes(const std::vector<FT_ULong>& order)
{
    std::vector<Box> boxes;
    const char* names[] = {"term.ttf", "VeraMoBd.ttf", "VeraMoIt.ttf", "VeraMoBI.ttf"};
    const char* system[] = {"/usr/share/fonts/truetype/3270/3270-Regular.ttf",
                            "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMoBd.ttf",
                            "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMoIt.ttf",
                            "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMoBI.ttf"};
    const float sizes[] = {40, 23, 23, 13};
    for (int f = 0; f < 4; ++f) boxes.push_back({5, 5});
    for (int f = 0; f < 4; ++f) {
        FT_Library library;
        FT_Face face;
        if (!texture_font_load_face(&library, FontPath(names[f], system[f]).c_str(), sizes[f],
                                    &face))
            continue;
        for (FT_ULong c : order) {
            FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT);
            boxes.push_back({(int)face->glyph->bitmap.width + 1, (int)face->glyph->bitmap.rows + 1});
        }
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    return boxes;
}

std::vector<FT_ULong> AsciiOrder()
{
    std::vector<FT_ULong> order;
    for (FT_ULong c = 32; c < 127; ++c) order.push_back(c);
    return order;
}

const std::vector<Box>& ConsoleBoxes()
{
    static const std::vector<Box> boxes = FontBoxes(AsciiOrder());
    return boxes;
}

const int kSize = 512, kUsable = kSize - 2;

double Area(const std::vector<Box>& boxes)
{
    double area = 0;
    for (const Box& b : boxes) area += b.w * b.h;
    return area;
}

// Our packer: boxes requested one by one, as texture fonts do.
void PackOurs(benchmark::State& state, const std::vector<Box>& boxes)
{
    int bottom = 0, placed = 0;
    for (auto _ : state) {
        texture_atlas_t* atlas = texture_atlas_new(kSize, kSize, 1);
        bottom = 0;
        placed = 0;
        for (const Box& b : boxes) {
            const ivec4 r = texture_atlas_get_region(atlas, (size_t)b.w, (size_t)b.h);
            if (r.x < 0) continue;
            ++placed;
            bottom = std::max(bottom, r.y + b.h);
        }
        texture_atlas_delete(atlas);
    }
    state.counters["boxes"] = (double)boxes.size();
    state.counters["placed"] = placed;
    state.counters["extent_rows"] = bottom - 1;
    state.counters["occupancy_pct"] = 100.0 * Area(boxes) / ((double)kUsable * (bottom - 1));
}

void PackStb(benchmark::State& state, const std::vector<Box>& boxes, int heuristic)
{
    std::vector<stbrp_node> nodes(kUsable);
    std::vector<stbrp_rect> rects(boxes.size());
    int bottom = 0, placed = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < boxes.size(); ++i) rects[i] = {(int)i, boxes[i].w, boxes[i].h, 0, 0, 0};
        stbrp_context context;
        stbrp_init_target(&context, kUsable, kUsable, nodes.data(), (int)nodes.size());
        stbrp_setup_heuristic(&context, heuristic);
        stbrp_pack_rects(&context, rects.data(), (int)rects.size());
        bottom = 0;
        placed = 0;
        for (const stbrp_rect& r : rects) {
            if (!r.was_packed) continue;
            ++placed;
            bottom = std::max(bottom, r.y + r.h);
        }
    }
    state.counters["boxes"] = (double)boxes.size();
    state.counters["placed"] = placed;
    state.counters["extent_rows"] = bottom;
    state.counters["occupancy_pct"] = 100.0 * Area(boxes) / ((double)kUsable * bottom);
}

std::vector<Box> TallestFirst()
{
    std::vector<Box> boxes = ConsoleBoxes();
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.h > b.h; });
    return boxes;
}

void BM_Ours(benchmark::State& state) { PackOurs(state, ConsoleBoxes()); }
void BM_OursRecordingOrder(benchmark::State& state)
{
    PackOurs(state, FontBoxes(RecordingOrder()));
}
void BM_OursTallestFirst(benchmark::State& state) { PackOurs(state, TallestFirst()); }
void BM_StbSkylineBottomLeft(benchmark::State& state)
{
    PackStb(state, ConsoleBoxes(), STBRP_HEURISTIC_Skyline_BL_sortHeight);
}
void BM_StbSkylineBestFit(benchmark::State& state)
{
    PackStb(state, ConsoleBoxes(), STBRP_HEURISTIC_Skyline_BF_sortHeight);
}
BENCHMARK(BM_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursRecordingOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursTallestFirst)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StbSkylineBottomLeft)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StbSkylineBestFit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
