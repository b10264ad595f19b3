// Per-frame cost of YUVFrame::render at 640 x 360: the show's video plays in
// real time while render() draws into fake_framebuffer as the video scene
// does; calls that uploaded a new frame (three plane uploads under the frame
// lock) are timed apart from calls that only drew. The figure is the calling
// thread's CPU time per call; the GPU's work (Mesa's rasterizer threads under
// Xvfb) is then finished with glFinish and timed as wall-clock time.
//
// Run from the repository root under a display:
//   xvfb-run -a -s "-screen 0 1280x720x24" build-video/bench/bench_video_render [seconds]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include <time.h>

#include "bench/cputime.h"
#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "engine/render/shaders.h"
#include "engine/video/yuvframe.h"
#include "oggplayer/oggplayer_imp.h"
#include "tests/support/glcontext.h"

namespace {

const char* kVideo = "data/video/video.ogg";

void Report(const char* what, std::vector<double> v)
{
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    printf("  %-34s %5zu calls: mean %.3f ms, median %.3f ms, 95th %.3f ms, max %.3f ms\n", what, v.size(),
           1000 * sum / v.size(), 1000 * v[v.size() / 2], 1000 * v[v.size() * 95 / 100], 1000 * v.back());
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    if (!std::ifstream(kVideo)) {
        fprintf(stderr, "%s is missing: run from the repository root after building the data target\n", kVideo);
        return 1;
    }
    if (!CreateTestGLContext(640, 360)) return 1;
    reshape(640, 360);
    shaders[yuv2rgb] = LoadShader("data/shaders/yuv2rgb");

    OggPlayer player(kVideo, AF_S16LSB, 2, 44100, VF_BGRA);
    if (player.fail()) return 1;
    auto* imp = OggPlayerInspect::imp(player);
    YUVFrame frame(player);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    frame.play();

    std::vector<double> upload_cpu, draw_cpu, upload_finish, draw_finish;
    auto start = std::chrono::steady_clock::now();
    while (player.playing() &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
        int before = imp->taken_serial;
        double cpu = ThreadCPU();
        frame.render();
        cpu = ThreadCPU() - cpu;
        auto wall = std::chrono::steady_clock::now();
        glFinish();
        double finish = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        bool uploaded = imp->taken_serial != before;
        (uploaded ? upload_cpu : draw_cpu).push_back(cpu);
        (uploaded ? upload_finish : draw_finish).push_back(finish);
    }
    int made_ready = imp->frame_serial;
    printf("YUVFrame::render at 640x360 (%d frames made ready by the player)\n", made_ready);
    Report("render with an upload, CPU", upload_cpu);
    Report("render drawing only, CPU", draw_cpu);
    Report("glFinish after an upload, wall", upload_finish);
    Report("glFinish after drawing only, wall", draw_finish);
    return 0;
}
