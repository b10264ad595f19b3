// console_render of a full console (12 lines of 49 characters and the
// cursor) frame after frame, in a 1280 x 720 window.
//
//   BM_ConsoleRender        the call itself; "CPU" is this thread's time,
//                           the GL driver's work on this thread included
//                           (Mesa's software renderer shades vertices and
//                           bins triangles here)
//   BM_ConsoleRenderFinish  the call plus glFinish, CPU of every thread
//                           (Mesa rasterises on worker threads)
//   BM_ConsoleRenderNoDraw  the call with the buffer upload and the draw
//                           turned into no-ops: the console's own work
//                           (glyph lookups, quads, buffer fill, GL state)
//
// Counters: quads per frame, and FreeType calls made after the first frame
// (FT_Init_FreeType, FT_New_Face, FT_Load_Glyph, counted by wrapping them).
//
// Run: xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench_console_render
// from the repository root (fonts and shaders are read from there).
#include <benchmark/benchmark.h>

#include "engine/show/heap.h"

#include <GL/glew.h>
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include "engine/console/console.h"
#include "tests/support/glcontext.h"
#include "toolkit/shader.h"

// Every FreeType call the toolkit makes passes through these: the bench's
// own definitions win over the shared library's, and forward to it.
static long freetype_calls = 0;

template <typename F>
static F Real(const char* name)
{
    static_assert(sizeof(F) == sizeof(void*), "function pointer");
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        fprintf(stderr, "bench_console_render: no %s in the FreeType library\n", name);
        exit(1);
    }
    F f;
    memcpy(&f, &symbol, sizeof(f));
    return f;
}

extern "C" FT_Error FT_Init_FreeType(FT_Library* library)
{
    static auto real = Real<FT_Error (*)(FT_Library*)>("FT_Init_FreeType");
    freetype_calls++;
    return real(library);
}

extern "C" FT_Error FT_New_Face(FT_Library library, const char* path, FT_Long index, FT_Face* face)
{
    static auto real = Real<FT_Error (*)(FT_Library, const char*, FT_Long, FT_Face*)>("FT_New_Face");
    freetype_calls++;
    return real(library, path, index, face);
}

extern "C" FT_Error FT_Load_Glyph(FT_Face face, FT_UInt index, FT_Int32 flags)
{
    static auto real = Real<FT_Error (*)(FT_Face, FT_UInt, FT_Int32)>("FT_Load_Glyph");
    freetype_calls++;
    return real(face, index, flags);
}

// While `skip_draw` is set, the vertex buffer's upload and draw do nothing.
static bool skip_draw = false;

extern "C" void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static auto real = Real<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    if (!skip_draw) real(mode, count, type, indices);
}

static void GLAPIENTRY NoBufferData(GLenum, GLsizeiptr, const void*, GLenum) {}
static void GLAPIENTRY NoBufferSubData(GLenum, GLintptr, GLsizeiptr, const void*) {}

static const int W = 1280;
static const int H = 720;

// Twelve complete lines of 49 characters, with a varied set of glyphs.
static void FillConsole(console_t* c)
{
    static const char* words =
        "# soundcheck at 3:40, left speaker crackles; sync && ./show --loud -6db ~/vornak 0123456789 ";
    const size_t length = strlen(words);
    size_t at = 0;
    for (int line = 0; line < 12; line++) {
        char16_t text[51];
        for (int i = 0; i < 49; i++) {
            text[i] = (char16_t)words[at];
            at = (at + 1) % length;
        }
        text[49] = u'\n';
        text[50] = 0;
        console_print(c, text);
    }
}

static void Setup()
{
    static bool done = false;
    if (done) return;
    if (!CreateTestGLContext(W, H)) exit(1);
    if (chdir(VORNAK_SOURCE_DIR) != 0) {
        perror(VORNAK_SOURCE_DIR);
        exit(1);
    }
    shader = shader_load("vellumar_shaders/v3f-t2f-c4f.vert", "vellumar_shaders/v3f-t2f-c4f.frag");
    console = console_new();
    FillConsole(console);
    glViewport(0, 0, W, H);
    mat4_set_identity(&model);
    mat4_set_identity(&view);
    mat4_set_identity(&projection);
    mat4_set_orthographic(&projection, 0, W, 0, H, -1, 1);
    console_render(console);  // the first frame loads every glyph
    glFinish();
    done = true;
}

static void Report(benchmark::State& state, long freetype_before)
{
    state.counters["quads"] = (double)vertex_buffer_size(console->buffer);
    state.counters["freetype_calls"] = (double)(freetype_calls - freetype_before);
}

static void BM_ConsoleRender(benchmark::State& state)
{
    Setup();
    long before = freetype_calls;
    for (auto _ : state) console_render(console);
    glFinish();
    Report(state, before);
}
BENCHMARK(BM_ConsoleRender)->Unit(benchmark::kMicrosecond);

static void BM_ConsoleRenderFinish(benchmark::State& state)
{
    Setup();
    long before = freetype_calls;
    for (auto _ : state) {
        console_render(console);
        glFinish();
    }
    Report(state, before);
}
BENCHMARK(BM_ConsoleRenderFinish)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

static void BM_ConsoleRenderNoDraw(benchmark::State& state)
{
    Setup();
    long before = freetype_calls;
    PFNGLBUFFERDATAPROC buffer_data = __glewBufferData;
    PFNGLBUFFERSUBDATAPROC buffer_sub_data = __glewBufferSubData;
    __glewBufferData = NoBufferData;
    __glewBufferSubData = NoBufferSubData;
    skip_draw = true;
    for (auto _ : state) console_render(console);
    skip_draw = false;
    __glewBufferData = buffer_data;
    __glewBufferSubData = buffer_sub_data;
    Report(state, before);
}
BENCHMARK(BM_ConsoleRenderNoDraw)->Unit(benchmark::kMicrosecond);

// The show process keeps freed memory in its heap (engine/show/heap.h); measure
// under the same settings.
int main(int argc, char** argv)
{
    KeepFreedMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
