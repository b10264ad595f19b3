#include "live/mtc_out.h"

#include <RtMidi.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "live/midi_port.h"
#include "live/mtc.h"

static std::unique_ptr<RtMidiOut> out;
static int out_rate = MTC_30;
static std::thread sender;
static std::atomic<bool> stopping{false};

// The last report, guarded by a sequence number (odd while written), so the
// main thread never waits for the sender.
static std::atomic<unsigned> report_sequence{0};
static std::atomic<double> report_music_ms{0.0}, report_steady_ms{0.0};
static std::atomic<bool> report_playing{false};

bool MtcOutOpen(const std::string& wanted, int rate, std::string* opened, std::string* error)
{
    out = OpenMidiOut(wanted, opened, error);
    out_rate = rate;
    return out != nullptr;
}

void MtcOutReport(double music_ms, bool playing)
{
    unsigned s = report_sequence.load(std::memory_order_relaxed);
    report_sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    report_music_ms.store(music_ms, std::memory_order_relaxed);
    report_steady_ms.store(LiveNowMs(), std::memory_order_relaxed);
    report_playing.store(playing, std::memory_order_relaxed);
    report_sequence.store(s + 2, std::memory_order_release);
}

// The show's music time now, from the last report; false until the first.
static bool ShowTime(double* ms, bool* playing)
{
    for (;;) {
        unsigned before = report_sequence.load(std::memory_order_acquire);
        double music = report_music_ms.load(std::memory_order_relaxed);
        double steady = report_steady_ms.load(std::memory_order_relaxed);
        bool play = report_playing.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (before != report_sequence.load(std::memory_order_relaxed) || (before & 1)) continue;
        if (before == 0) return false;
        *playing = play;
        *ms = play ? music + (LiveNowMs() - steady) : music;
        if (*ms < 0.0) *ms = 0.0;
        return true;
    }
}

static void Send(const unsigned char* bytes, size_t size)
{
    std::vector<unsigned char> message(bytes, bytes + size);
    out->sendMessage(&message);
}

static void SendFullFrame(double ms)
{
    double fps = MtcFramesPerSecond(out_rate);
    unsigned char bytes[10];
    MtcFullFrame(TimecodeOfFrame((long)std::floor(ms * fps / 1000.0), out_rate), bytes);
    Send(bytes, 10);
}

static void SendLoop()
{
    const double fps = MtcFramesPerSecond(out_rate);
    const double quarter_ms = 1000.0 / (4.0 * fps);
    long last_quarter = -1;       // the last quarter frame sent while playing; -1: none
    double located_ms = -1.0;     // where a standing show was last located
    while (!stopping.load()) {
        double ms = 0.0;
        bool playing = false;
        double wait_ms = 5.0;
        if (ShowTime(&ms, &playing)) {
            if (!playing) {
                if (ms != located_ms) SendFullFrame(ms);
                located_ms = ms;
                last_quarter = -1;
            } else {
                located_ms = -1.0;
                long q = (long)std::floor(ms / quarter_ms);
                if (last_quarter < 0 || q < last_quarter || q - last_quarter > 8) {
                    // A start or a jump: locate first, then the quarter frames
                    // from the next sequence on.
                    SendFullFrame(ms);
                    last_quarter = q;
                }
                while (last_quarter < q) {
                    last_quarter++;
                    int piece = (int)(last_quarter % 8);
                    Timecode tc = TimecodeOfFrame((last_quarter - piece) / 4, out_rate);
                    const unsigned char bytes[2] = {0xF1, MtcQuarterFrameData(tc, piece)};
                    Send(bytes, 2);
                }
                wait_ms = (double)(q + 1) * quarter_ms - ms;
            }
        }
        if (wait_ms < 0.5) wait_ms = 0.5;
        std::this_thread::sleep_for(std::chrono::microseconds((long)(wait_ms * 1000.0)));
    }
}

void MtcOutStart()
{
    if (!out || sender.joinable()) return;
    stopping = false;
    sender = std::thread(SendLoop);
}

void MtcOutStop()
{
    stopping = true;
    if (sender.joinable()) sender.join();
    out.reset();
}
