#include "live/mtc_out.h"

#include <RtMidi.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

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
static std::atomic<unsigned long> report_jumps{0};

bool MtcOutOpen(const std::string& wanted, int rate, std::string* opened, std::string* error)
{
    out = OpenMidiOut(wanted, opened, error);
    out_rate = rate;
    return out != nullptr;
}

void MtcOutReport(double music_ms, double steady_ms, bool playing, unsigned long jumps)
{
    unsigned s = report_sequence.load(std::memory_order_relaxed);
    report_sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    report_music_ms.store(music_ms, std::memory_order_relaxed);
    report_steady_ms.store(steady_ms, std::memory_order_relaxed);
    report_playing.store(playing, std::memory_order_relaxed);
    report_jumps.store(jumps, std::memory_order_relaxed);
    report_sequence.store(s + 2, std::memory_order_release);
}

// The show's music time now, from the last report; false until the first.
static bool ShowTime(double* ms, bool* playing, unsigned long* jumps)
{
    for (;;) {
        unsigned before = report_sequence.load(std::memory_order_acquire);
        double music = report_music_ms.load(std::memory_order_relaxed);
        double steady = report_steady_ms.load(std::memory_order_relaxed);
        bool play = report_playing.load(std::memory_order_relaxed);
        unsigned long jumped = report_jumps.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (before != report_sequence.load(std::memory_order_relaxed) || (before & 1)) continue;
        if (before == 0) return false;
        *playing = play;
        *jumps = jumped;
        *ms = play ? music + (LiveNowMs() - steady) : music;
        if (*ms < 0.0) *ms = 0.0;
        return true;
    }
}

static void AddFullFrame(int rate, double ms, std::vector<MtcOutMessage>* messages)
{
    double fps = MtcFramesPerSecond(rate);
    MtcOutMessage m = {};
    MtcFullFrame(TimecodeOfFrame((long)std::floor(ms * fps / 1000.0), rate), m.bytes);
    m.size = 10;
    messages->push_back(m);
}

static void AddQuarterFrame(int rate, long quarter, std::vector<MtcOutMessage>* messages)
{
    int piece = (int)(quarter % 8);
    Timecode tc = TimecodeOfFrame((quarter - piece) / 4, rate);
    MtcOutMessage m = {};
    m.bytes[0] = 0xF1;
    m.bytes[1] = MtcQuarterFrameData(tc, piece);
    m.size = 2;
    messages->push_back(m);
}

// A standing show: a locate for each new place.
static double StepStanding(MtcOutState* s, double ms, unsigned long jumps, std::vector<MtcOutMessage>* messages)
{
    s->jumps = jumps;
    s->last_quarter = -1;
    if (ms != s->located_ms) AddFullFrame(s->rate, ms, messages);
    s->located_ms = ms;
    return 5.0;
}

double MtcOutStep(MtcOutState* s, double ms, bool playing, unsigned long jumps, std::vector<MtcOutMessage>* messages)
{
    if (!playing) return StepStanding(s, ms, jumps, messages);
    const double quarter_ms = 1000.0 / (4.0 * MtcFramesPerSecond(s->rate));
    long q = (long)std::floor(ms / quarter_ms);
    s->located_ms = -1.0;
    if (jumps != s->jumps) {
        // The show jumped: locate there, then the quarter frames from the
        // next one on.
        s->jumps = jumps;
        AddFullFrame(s->rate, ms, messages);
        s->last_quarter = q;
    } else if (s->last_quarter < 0) {
        s->last_quarter = q - 1;   // playing on from where it stood (or from the start)
    } else if (q - s->last_quarter > 8) {
        // The thread was held up for more than two frames: the sequence goes
        // on from the first piece of the present frame, forward only.
        s->last_quarter = q - q % 8 - 1;
    }
    // A report a little behind the last one: nothing until the time comes.
    while (s->last_quarter < q) AddQuarterFrame(s->rate, ++s->last_quarter, messages);
    return (double)(s->last_quarter + 1) * quarter_ms - ms;
}

static void SendLoop()
{
    MtcOutState state;
    state.rate = out_rate;
    std::vector<MtcOutMessage> messages;
    std::vector<unsigned char> bytes;
    while (!stopping.load()) {
        double ms = 0.0, wait_ms = 5.0;
        bool playing = false;
        unsigned long jumps = 0;
        messages.clear();
        if (ShowTime(&ms, &playing, &jumps)) wait_ms = MtcOutStep(&state, ms, playing, jumps, &messages);
        for (const MtcOutMessage& m : messages) {
            bytes.assign(m.bytes, m.bytes + m.size);
            out->sendMessage(&bytes);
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
