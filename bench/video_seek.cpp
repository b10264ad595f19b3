// Seek latency in the show's video (data/video/video.ogg, 640 x 368 coded,
// 25 fps, a keyframe every 64 frames), on the wall clock as the plain show
// runs it:
//   - the first seek of a player, which also indexes the file's pages, and
//     the index alone;
//   - seeks while the video plays, to times spread over its length: the
//     time seek() takes, and the time until the frame due is handed out
//     (seek, then yuv_buffer_try_lock);
//   - the worst case, the last frame of each group of pictures (63 frames
//     decoded after the keyframe);
//   - rewind while playing: stopping the thread and opening the file again,
//     which every seek of a playing player does too;
//   - what the frames before the shown one cost: the first group of
//     pictures decoded by the player's decoding step at the decoder's
//     highest post-processing level, at the quantizer-tracking level 1 the
//     seek uses for them, and at 0.
// Each line gives min / median / max in milliseconds.
//
// Run from the repository root: build/bench/bench_video_seek [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "oggplayer/oggplayer.h"
#include "oggplayer/oggplayer_imp.h"

namespace {

const char* kVideo = "data/video/video.ogg";
const double kFps = 25.0;

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void Report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    printf("%-58s %7.1f %7.1f %7.1f ms  (%zu runs)\n", what, ms.front(), ms[ms.size() / 2], ms.back(), ms.size());
}

// Seeks to each time: the time seek() takes and, in `handed`, the time
// until the due frame is handed out.
std::vector<double> SeekTimes(OggPlayer& player, const std::vector<double>& times, std::vector<double>* handed)
{
    std::vector<double> took;
    for (double t : times) {
        Clock::time_point start = Clock::now();
        player.seek(t);
        took.push_back(MillisecondsSince(start));
        YUVBuffer yuv;
        bool got = player.yuv_buffer_try_lock(&yuv);
        if (handed) handed->push_back(MillisecondsSince(start));
        if (!got) fprintf(stderr, "no frame handed out after seek(%.3f)\n", t);
        player.yuv_buffer_unlock();
    }
    return took;
}

// Decodes the first `count` frames with the player's own decoding step, at
// post-processing `level` (-1: the highest); the time spent decoding.
double DecodeGroup(int count, int level)
{
    OggPlayer player(kVideo, AF_S16LSB, 2, 44100, VF_BGRA);
    auto* imp = OggPlayerInspect::imp(player);
    imp->postproc_level = level < 0 ? imp->postproc_max : level;
    theora_control(&imp->decoder, TH_DECCTL_SET_PPLEVEL, &imp->postproc_level, sizeof(imp->postproc_level));
    imp->clock_rate = 0.0;   // video time stays 0: every frame is on time
    double ms = 0.0;
    for (int frames = 0; frames < count;) {
        Clock::time_point start = Clock::now();
        bool need_data = imp->decode_video();
        ms += MillisecondsSince(start);
        if (!need_data) {   // a frame is ready: on to the next
            imp->frame_ready = false;
            frames++;
            continue;
        }
        if (!imp->buffer_data()) break;
        while (ogg_sync_pageout(&imp->sync, &imp->page) > 0) imp->queue_page(&imp->page);
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::ifstream(kVideo)) {
        fprintf(stderr, "%s is missing: run from the repository root after building the data target\n", kVideo);
        return 1;
    }
    int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    std::vector<double> first, index;
    for (int i = 0; i < 5; i++) {
        OggPlayer fresh(kVideo, AF_S16LSB, 2, 44100, VF_BGRA);
        Clock::time_point start = Clock::now();
        OggPlayerInspect::imp(fresh)->index_pages();
        index.push_back(MillisecondsSince(start));
        OggPlayer player(kVideo, AF_S16LSB, 2, 44100, VF_BGRA);
        if (player.fail()) {
            fprintf(stderr, "cannot open %s\n", kVideo);
            return 1;
        }
        first.push_back(SeekTimes(player, {17.3}, nullptr)[0]);
    }

    OggPlayer player(kVideo, AF_S16LSB, 2, 44100, VF_BGRA);
    player.seek(0.0);   // indexed, and playing from here on
    auto* imp = OggPlayerInspect::imp(player);
    long long frames = 0;
    for (const auto& p : imp->page_index) frames = std::max(frames, p.frame + 1);
    printf("bench_video_seek: %s, %lld frames, %zu pages of video data\n", kVideo, frames, imp->page_index.size());
    Report("first seek of a player (opens, indexes, decodes)", first);
    Report("indexing the pages alone", index);

    // Targets: 40 times spread over the video, off the frame boundaries, in
    // an order that jumps back and forth; and the last frame of each group.
    std::vector<double> spread, worst;
    double length = frames / kFps;
    for (int i = 0; i < 40; i++) spread.push_back(length * ((i * 17) % 40 + 0.37) / 40.0);
    for (long long f = 63; f < frames; f += 64) worst.push_back((f + 0.5) / kFps);

    std::vector<double> took, handed, worst_took;
    for (int r = 0; r < rounds; r++) {
        std::vector<double> t = SeekTimes(player, spread, &handed);
        took.insert(took.end(), t.begin(), t.end());
        t = SeekTimes(player, worst, nullptr);
        worst_took.insert(worst_took.end(), t.begin(), t.end());
    }
    Report("seek while playing, times spread over the video", took);
    Report("  until the due frame is handed out", handed);
    Report("seek to the last frame of a group of pictures", worst_took);

    // Part of each seek: the file opened again and its headers read.
    std::vector<double> reopen;
    for (int r = 0; r < 10 * rounds; r++) {
        player.seek(3.0);
        Clock::time_point start = Clock::now();
        player.rewind();
        reopen.push_back(MillisecondsSince(start));
    }
    Report("rewind while playing (stops, opens the file again)", reopen);

    for (int level : {-1, 1, 0}) {
        std::vector<double> ms;
        for (int r = 0; r < rounds; r++) ms.push_back(DecodeGroup(64, level));
        char what[80];
        snprintf(what, sizeof what, "decoding 64 frames at post-processing %s", level < 0 ? "max" : level ? "1" : "0");
        Report(what, ms);
    }
    return 0;
}
