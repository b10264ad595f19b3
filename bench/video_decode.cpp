// Decode throughput of the show's video (640 x 360, data/video/video.ogg):
// the player's decoding thread against a plain libtheora loop over the same
// file, in the same run.
//
// The player runs with its play clock sped up a million times, so every
// frame is already due when decoded: the thread decodes the whole file as
// fast as it can (late frames are still decoded, then dropped, and the
// post-processing level falls to 0 within the first frames). The plain loop
// uses the same legacy decoding calls at post-processing level 0. Both read
// the file in 4096-byte blocks. The ratio of the two is printed at the end.
//
// Run from the repository root: build-video/bench/bench_video_decode
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <sys/resource.h>
#include <time.h>

#include <ogg/ogg.h>
#include <theora/theora.h>

#include "oggplayer/oggplayer.h"
#include "oggplayer/oggplayer_imp.h"
#include "bench/cputime.h"

namespace {

const char* kVideo = "data/video/video.ogg";
double best_plain = 0, best_player = 0;   // frames per second of wall-clock time
double best_plain_cpu = 0, best_player_cpu = 0;   // frames per second of the decoding thread's CPU time
int clip_frames = 0;                       // frames in the file, counted by the plain loop

// Decodes every frame of the file with libtheora's legacy interface; returns
// the number of frames.
int PlainDecode(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    bool have_stream = false;
    theora_info info;
    theora_comment comment;
    theora_info_init(&info);
    theora_comment_init(&comment);
    theora_state decoder;
    int headers = 0, frames = 0;
    ogg_page page;
    ogg_packet packet;
    while (file) {
        char* buffer = ogg_sync_buffer(&sync, 4096);
        file.read(buffer, 4096);
        ogg_sync_wrote(&sync, (long)file.gcount());
        while (ogg_sync_pageout(&sync, &page) > 0) {
            if (!have_stream) {
                ogg_stream_init(&stream, ogg_page_serialno(&page));
                have_stream = true;
            }
            if (ogg_stream_pagein(&stream, &page) != 0) continue;
            while (ogg_stream_packetout(&stream, &packet) > 0) {
                if (headers < 3) {
                    theora_decode_header(&info, &comment, &packet);
                    if (++headers == 3) {
                        theora_decode_init(&decoder, &info);
                        int level = 0;
                        theora_control(&decoder, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
                    }
                    continue;
                }
                if (packet.granulepos >= 0)
                    theora_control(&decoder, TH_DECCTL_SET_GRANPOS, &packet.granulepos, sizeof(packet.granulepos));
                if (theora_decode_packetin(&decoder, &packet) == 0) {
                    yuv_buffer yuv;
                    theora_decode_YUVout(&decoder, &yuv);
                    benchmark::DoNotOptimize(yuv.y[0]);
                    frames++;
                }
            }
        }
    }
    if (headers == 3) theora_clear(&decoder);
    if (have_stream) ogg_stream_clear(&stream);
    theora_comment_clear(&comment);
    theora_info_clear(&info);
    ogg_sync_clear(&sync);
    return frames;
}

void BM_PlainLibtheoraLoop(benchmark::State& state)
{
    int frames = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double cpu = ThreadCPU();
        frames = PlainDecode(kVideo);
        cpu = ThreadCPU() - cpu;
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best_plain = std::max(best_plain, frames / s);
        best_plain_cpu = std::max(best_plain_cpu, frames / cpu);
        state.SetIterationTime(s);
    }
    state.counters["frames"] = frames;
    state.counters["fps"] = benchmark::Counter(frames * (double)state.iterations(), benchmark::Counter::kIsRate);
}

void BM_PlayerThread(benchmark::State& state)
{
    int frames = 0;
    for (auto _ : state) {
        OggPlayer player(kVideo, AF_S16LSB, 2, 44100, VF_BGRA);
        if (player.fail()) {
            state.SkipWithError("cannot open the video");
            return;
        }
        auto* imp = OggPlayerInspect::imp(player);
        imp->clock_rate = 1e6;
        auto start = std::chrono::steady_clock::now();
        double process = ProcessCPU(), own = ThreadCPU();
        player.play();
        while (player.playing()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        player.close();
        // The decoding thread's share: the process's CPU time less this thread's.
        double cpu = (ProcessCPU() - process) - (ThreadCPU() - own);
        best_player_cpu = std::max(best_player_cpu, clip_frames / cpu);
        frames = clip_frames;   // every packet was decoded (and, being late, dropped)
        best_player = std::max(best_player, frames / s);
        state.SetIterationTime(s);
    }
    state.counters["frames"] = frames;
    state.counters["fps"] = benchmark::Counter(frames * (double)state.iterations(), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_PlainLibtheoraLoop)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerThread)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!std::ifstream(kVideo)) {
        fprintf(stderr, "%s is missing: run from the repository root after building the data target\n", kVideo);
        return 1;
    }
    clip_frames = PlainDecode(kVideo);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (best_plain > 0 && best_player > 0) {
        printf("best wall-clock: plain libtheora %.1f frames/s, player %.1f frames/s, player/plain %.1f%%\n",
               best_plain, best_player, 100.0 * best_player / best_plain);
        printf("best per CPU second of the decoding thread: plain %.1f frames/s, player %.1f frames/s, "
               "player/plain %.1f%%\n", best_plain_cpu, best_player_cpu, 100.0 * best_player_cpu / best_plain_cpu);
    }
    return 0;
}
