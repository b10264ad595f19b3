// CPU time of the player's decoding thread while the show's video plays in
// real time, with a reader taking frames at the show's display rate (every
// 16 ms, as the frame loop's timer), as the video scene does.
//
// The decoding thread polls without sleeping (it yields the processor when
// there is nothing to do), so it is expected to use most of a core; the
// figures show how much, next to the decoding work itself.
//
// Run from the repository root: build-video/bench/bench_video_playback [seconds]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <sys/resource.h>
#include <time.h>

#include "oggplayer/oggplayer.h"
#include "oggplayer/oggplayer_imp.h"
#include "bench/cputime.h"

namespace {

const char* kVideo = "data/video/video.ogg";

// CPU seconds that decoding alone costs per frame: the player's own thread
// decoding the file flat out (clock sped up, every frame due at once).
double DecodeCPUPerFrame(int frames_in_file)
{
    OggPlayer player(kVideo, AF_S16LSB, 2, 44100, VF_BGRA);
    OggPlayerInspect::imp(player)->clock_rate = 1e6;
    double process = ProcessCPU(), own = ThreadCPU();
    player.play();
    while (player.playing()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    player.close();
    return ((ProcessCPU() - process) - (ThreadCPU() - own)) / frames_in_file;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 20.0;
    if (!std::ifstream(kVideo)) {
        fprintf(stderr, "%s is missing: run from the repository root after building the data target\n", kVideo);
        return 1;
    }
    const int fps = 25, frames_in_file = 875;

    OggPlayer player(kVideo, AF_S16LSB, 2, 44100, VF_BGRA);
    if (player.fail()) {
        fprintf(stderr, "cannot open %s\n", kVideo);
        return 1;
    }
    auto* imp = OggPlayerInspect::imp(player);
    int taken = 0;
    auto start = std::chrono::steady_clock::now();
    double process = ProcessCPU(), own = ThreadCPU();
    player.play();
    double wall = 0;
    while (player.playing() && wall < seconds) {
        YUVBuffer yuv;
        if (player.yuv_buffer_try_lock(&yuv)) {
            benchmark::DoNotOptimize(yuv.y[0]);
            taken++;
            player.yuv_buffer_unlock();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    int made_ready = imp->frame_serial;
    player.close();
    double thread_cpu = (ProcessCPU() - process) - (ThreadCPU() - own);
    int level = imp->postproc_level, level_max = imp->postproc_max;

    double per_frame = DecodeCPUPerFrame(frames_in_file);
    int due = (int)(wall * fps);
    printf("real-time playback of %s for %.2f s (%d frames due)\n", kVideo, wall, due);
    printf("  reader took %d frames; %d made ready; post-processing level %d of %d at the end\n", taken,
           made_ready, level, level_max);
    printf("  decoding thread CPU time: %.2f s = %.0f%% of one core\n", thread_cpu, 100.0 * thread_cpu / wall);
    printf("  decoding alone (flat out, level 0): %.2f ms CPU per frame = %.1f%% of one core at %d fps\n",
           per_frame * 1000.0, 100.0 * per_frame * fps, fps);
    return 0;
}
