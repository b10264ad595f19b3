// The eye scene's feedback pass samples a copy of fb, taken just before the
// pass with glCopyTexSubImage2D, instead of fb's own texture while fb is
// bound. What that copy costs, next to the whole scene call, in the show's
// window with the production's data:
//
//   BM_FeedbackCopy/W   the copy of a W x (W * 9 / 16) fb into a texture of
//                       the same size, finished (glFinish)
//   BM_EyeScene/W       one EyeScene() call at that size, finished, over 300
//                       clocks across the scene's time window
//
// Run (one line):
//   xvfb-run -a -s "-screen 0 1920x1080x24" env LIBGL_ALWAYS_SOFTWARE=1
//   build/bench/bench_eye_feedback_copy
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "engine/scenes/scenes.h"
#include "engine/show/playlist.h"
#include "engine/timeline/params.h"
#include "tests/fixtures/scene_testing.h"

namespace {

void Prepare(benchmark::State& state)
{
    static bool ready = false;
    if (!ready) {
        if (chdir(VORNAK_SOURCE_DIR) != 0) {
            state.SkipWithError("cannot set up");
            return;
        }
        // SetUpShow swallows the loader's log.
        if (!SetUpShow()) {
            state.SkipWithError("no GL context");
            return;
        }
        ready = true;
    }
    int width = (int)state.range(0), height = width * 9 / 16;
    if (g_Width != width || g_Height != height) reshape(width, height);
}

void BM_FeedbackCopy(benchmark::State& state)
{
    Prepare(state);
    GLuint copy = 0;
    glGenTextures(1, &copy);
    glBindTexture(GL_TEXTURE_2D, copy);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g_Width, g_Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
    glFinish();
    for (auto _ : state) {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, g_Width, g_Height);
        glFinish();
    }
    glDeleteTextures(1, &copy);
}
BENCHMARK(BM_FeedbackCopy)->Arg(640)->Arg(1280)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EyeScene(benchmark::State& state)
{
    Prepare(state);
    scene_start_millis = 188737.0f;
    scene_shader_params[0] = -1;
    scene_shader_param_type[0] = 0;
    // 300 frames across the scene's window, as the frame benchmark sweeps it.
    int i = 0;
    for (auto _ : state) {
        millis = 188737.0f + (float)(i++ % 300) * 250.0f;
        EyeScene();
        glFinish();
    }
}
BENCHMARK(BM_EyeScene)->Arg(640)->Arg(1280)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
