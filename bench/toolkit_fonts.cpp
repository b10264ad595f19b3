// Texture font costs: loading a glyph for the first time (FreeType set-up,
// two glyph loads, an atlas upload and a kerning rebuild per glyph) and the
// steady-state lookup the console makes for every character of every frame.
// Needs a GL context: run under xvfb-run with LIBGL_ALWAYS_SOFTWARE=1.
#include "toolkit/texture-font.h"

#include "tests/support/glcontext.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unistd.h>

namespace {

std::string FontPath(const char* name, const char* system)
{
    std::string copy = std::string(VORNAK_SOURCE_DIR "/vellumar_fonts/") + name;
    return access(copy.c_str(), R_OK) == 0 ? copy : std::string(system);
}

// The console's character set: what the typing recordings hold.
std::wstring PrintableAscii()
{
    std::wstring chars;
    for (wchar_t c = 32; c < 127; ++c) chars += c;
    return chars;
}

void BM_FirstGlyphLoad(benchmark::State& state)
{
    const std::string term = FontPath("term.ttf", "/usr/share/fonts/truetype/3270/3270-Regular.ttf");
    const std::wstring chars = PrintableAscii();
    for (auto _ : state) {
        state.PauseTiming();
        texture_atlas_t* atlas = texture_atlas_new(512, 512, 1);
        texture_font_t* font = texture_font_new(atlas, term.c_str(), 40);
        state.ResumeTiming();
        for (wchar_t c : chars) benchmark::DoNotOptimize(texture_font_get_glyph(font, c));
        state.PauseTiming();
        texture_font_delete(font);
        texture_atlas_delete(atlas);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)chars.size());
    state.counters["s_per_glyph"] = benchmark::Counter(
        (double)chars.size(),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FirstGlyphLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Every console font fully loaded; lookups walk the whole character set.
void BM_SteadyGlyphLookup(benchmark::State& state)
{
    static const char* kSystem[] = {"/usr/share/fonts/truetype/3270/3270-Regular.ttf",
                                    "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMoBd.ttf",
                                    "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMoIt.ttf",
                                    "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMoBI.ttf"};
    static const char* kNames[] = {"term.ttf", "VeraMoBd.ttf", "VeraMoIt.ttf", "VeraMoBI.ttf"};
    static const float kSizes[] = {40, 23, 23, 13};
    texture_atlas_t* atlas = texture_atlas_new(512, 512, 1);
    texture_font_t* fonts[4];
    const std::wstring chars = PrintableAscii();
    for (int i = 0; i < 4; ++i) {
        fonts[i] = texture_font_new(atlas, FontPath(kNames[i], kSystem[i]).c_str(), kSizes[i]);
        texture_font_load_glyphs(fonts[i], chars.c_str());
    }
    texture_font_t* font = fonts[state.range(0)];
    for (auto _ : state)
        for (wchar_t c : chars) benchmark::DoNotOptimize(texture_font_get_glyph(font, c));
    state.SetItemsProcessed(state.iterations() * (int64_t)chars.size());
    state.counters["s_per_lookup"] = benchmark::Counter(
        (double)chars.size(),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (texture_font_t* f : fonts) texture_font_delete(f);
    texture_atlas_delete(atlas);
}
BENCHMARK(BM_SteadyGlyphLookup)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!CreateTestGLContext(64, 64)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
