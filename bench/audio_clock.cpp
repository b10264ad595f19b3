// The soundtrack clock while playing, and what playback costs:
//     bench_audio_clock [SECONDS]        (default 10)
// Plays data/music/velorinta.mp3 (or, without it, a generated tone) through
// the SDL driver named by SDL_AUDIODRIVER (dummy when unset) and
//  1. reads the position every millisecond for SECONDS: the largest step, any
//     decrease, and the drift against the steady clock;
//  2. measures the process's CPU time over SECONDS of playback while the main
//     thread sleeps, and with the device open but nothing playing;
//  3. times BASS_ChannelGetPosition itself, which the show calls on every
//     logic step.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "bench/cputime.h"
#include "tools/lib/mp3encode.h"

using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point t)
{
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

static std::string Soundtrack(double seconds)
{
    std::string path = VORNAK_SOURCE_DIR "/data/music/velorinta.mp3";
    if (access(path.c_str(), R_OK) == 0) return path;
    path = "/tmp/bench_audio_clock.mp3";
    std::vector<int16_t> pcm = MakeTone(seconds + 5.0, 44100, 440.0, 12000);
    std::string error;
    if (!EncodeMP3(path, pcm.data(), pcm.size() / 2, 2, 44100, 128, 7, &error)) {
        fprintf(stderr, "bench_audio_clock: %s\n", error.c_str());
        exit(1);
    }
    return path;
}

static DWORD OpenStream(const std::string& path)
{
    if (!BASS_Init(-1, 44100, 0, nullptr, nullptr)) {
        fprintf(stderr, "bench_audio_clock: BASS_Init failed (%d)\n", BASS_ErrorGetCode());
        exit(1);
    }
    DWORD stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    if (!stream) {
        fprintf(stderr, "bench_audio_clock: cannot open %s (%d)\n", path.c_str(), BASS_ErrorGetCode());
        exit(1);
    }
    return stream;
}

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? atof(argv[1]) : 10.0;
    if (!getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string path = Soundtrack(seconds);
    printf("bench_audio_clock: %s, driver %s, %.0f s per measurement\n", path.c_str(), getenv("SDL_AUDIODRIVER"),
           seconds);

    // 1. Clock quality.
    DWORD stream = OpenStream(path);
    BASS_ChannelPlay(stream, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past the first blocks
    struct Sample {
        double time, position;  // seconds
    };
    std::vector<Sample> samples;
    samples.reserve((size_t)(seconds * 1000) + 10);
    Clock::time_point start = Clock::now(), next = start;
    while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
        QWORD pos = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
        samples.push_back({Seconds(Clock::now()), BASS_ChannelBytes2Seconds(stream, pos)});
        // Every millisecond; after a late wake-up, a millisecond from now
        // rather than a burst of reads to catch up.
        next += std::chrono::milliseconds(1);
        if (next <= Clock::now()) next = Clock::now() + std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
    }
    // A step is judged against the wall time between its two reads: the
    // sampler itself is sometimes woken late on a busy machine.
    double largest_step = 0.0, largest_on_time = 0.0, largest_excess = 0.0, largest_gap = 0.0, worst_offset = 0.0;
    int decreases = 0, repeats = 0, late = 0;
    for (size_t i = 1; i < samples.size(); i++) {
        double step = samples[i].position - samples[i - 1].position;
        double gap = samples[i].time - samples[i - 1].time;
        if (step < 0) decreases++;
        if (step == 0) repeats++;
        if (gap > 0.0015) late++;
        else largest_on_time = std::max(largest_on_time, step);
        largest_step = std::max(largest_step, step);
        largest_excess = std::max(largest_excess, step - gap);
        largest_gap = std::max(largest_gap, gap);
        double offset = (samples[i].position - samples[0].position) - (samples[i].time - samples[0].time);
        worst_offset = std::max(worst_offset, std::fabs(offset));
    }
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    double drift = (last.position - first.position) - (last.time - first.time);
    printf("clock: %zu reads over %.3f s\n", samples.size(), last.time - first.time);
    printf("clock: largest step between reads at most 1.5 ms apart: %.3f ms\n", largest_on_time * 1e3);
    printf("clock: largest step of all: %.3f ms (%d reads came more than 1.5 ms late, the latest after %.3f ms);"
           " a step exceeds the wall time between its reads by at most %.3f ms\n",
           largest_step * 1e3, late, largest_gap * 1e3, largest_excess * 1e3);
    printf("clock: decreases %d, unchanged reads %d\n", decreases, repeats);
    printf("clock: drift against the steady clock %+.3f ms over %.3f s (largest offset on the way %.3f ms)\n",
           drift * 1e3, last.time - first.time, worst_offset * 1e3);

    // 3. The position call itself.
    const int calls = 200000;
    Clock::time_point t0 = Clock::now();
    QWORD sink = 0;
    for (int i = 0; i < calls; i++) sink += BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
    double per_call = std::chrono::duration<double>(Clock::now() - t0).count() / calls;
    printf("position call: %.0f ns each (%d calls, checksum %llu)\n", per_call * 1e9, calls,
           (unsigned long long)(sink & 0xff));

    // 2. CPU cost: playing, then the device open with nothing playing.
    double cpu0 = ProcessCPU();
    Clock::time_point w0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double playing = (ProcessCPU() - cpu0) / std::chrono::duration<double>(Clock::now() - w0).count();
    BASS_Free();
    OpenStream(path);  // open, not played
    cpu0 = ProcessCPU();
    w0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double idle = (ProcessCPU() - cpu0) / std::chrono::duration<double>(Clock::now() - w0).count();
    BASS_Free();
    printf("cpu: playing %.2f%% of one core; device open, nothing playing %.2f%%\n", playing * 100, idle * 100);
    return 0;
}
