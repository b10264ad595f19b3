// Takes measured in the real studio with a real JACK server (dummy backend,
// 48 kHz, 128-frame periods) that this benchmark starts itself, frames
// driven at 640 x 360 as the toolkit drives them (a frame every 16.7 ms,
// logic steps in between):
//
//   record    1,000 notes (each a note on and, later, its note off: 2,000
//             messages) sent through JACK at random moments into the studio
//             while it records. For every message the logic step at which
//             the show applied it is logged (the live_midi_applied hook,
//             wrapped); the written take is read back and each event's tick
//             checked against the driver's rule (an event at tick k is due
//             at the first step whose whole-millisecond clock is at least
//             (long long)(k x 1.212)): how many fall due at the step they
//             were applied at. Target: all. Also printed: how many messages
//             reached the input's ring (JACK may lose some under load before
//             the show sees them), the clock's advance between steps, how
//             many steps read the whole millisecond of the step before, and
//             how many would land with ticks floor(T / 1.212).
//   playback  the same kind of performance; the slots (scene_shader_params
//             0-15) after every logic step while performing, against those
//             of the same steps when the recorded take plays instead (the
//             driver's state put back as it was at the first step, the take
//             loaded into `takes`, no live input, UpdateShaderParams run at
//             the same sequence of clock values): how many steps differ.
//             Target: 0.
//   cost      the CPU time a frame spends on takes: StudioRecordMIDI for a
//             frame's worth of a dense performance (17 messages a frame, a
//             DIN cable's full rate) while recording, and ten unmuted takes
//             of such a performance played by UpdateShaderParams at the
//             clock values of a frame's logic steps, against the same steps
//             without takes; besides, the main thread's CPU time for a whole
//             frame in each case (and recording with the strip hidden, to
//             tell the strip's drawing from the rest). Target: <= 0.2 ms
//             added per frame.
//   edit      paused, with a take on the strip zoomed to 8 s: from the
//             mouse's release (StudioTakeRelease after a StudioTakePress on
//             one of the take's events, moved 6 pixels) to the end of the
//             next StudioDisplay call, which draws the strip with the moved
//             event; median and worst over 50 edits. Target <= 50 ms.
//             Also the time until the paused picture is exact again (the
//             landing's pre-roll that the edit's redraw starts).
//
//   SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24 -noreset"
//       build/bench/bench_takes [record|playback|cost|edit ...]   (all four by default)
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <RtMidi.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/cputime.h"
#include "engine/render/framebuffers.h"
#include "engine/show/frameloop.h"
#include "engine/show/jump.h"
#include "engine/show/startup.h"
#include "engine/state/clock.h"
#include "engine/state/hooks.h"
#include "engine/timeline/params.h"
#include "engine/timeline/takes.h"
#include "engine/timeline/timeline.h"
#include "live/live.h"
#include "live/ring.h"
#include "program/hooks.h"
#include "program/options.h"
#include "studio/control.h"
#include "studio/record.h"
#include "studio/session.h"
#include "studio/studio.h"
#include "studio/take_edit.h"
#include "tests/support/jack.h"

namespace fs = std::filesystem;

namespace {

FILE* report = nullptr;
std::string mode;
std::string show_dir;
JackServer jack;

struct Figures {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    double At(double fraction) const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        size_t i = std::min(v.size() - 1, (size_t)(fraction * (double)v.size()));
        return v.empty() ? 0.0 : v[i];
    }
    double Mean() const
    {
        double sum = 0.0;
        for (double v : values) sum += v;
        return values.empty() ? 0.0 : sum / (double)values.size();
    }
    void Print(const char* name, const char* unit = "ms") const
    {
        if (values.empty()) {
            fprintf(report, "%-34s no samples\n", name);
            return;
        }
        fprintf(report, "%-34s n %5zu  min %8.4f  median %8.4f  mean %8.4f  p99 %8.4f  max %8.4f %s\n", name,
                values.size(), At(0.0), At(0.5), Mean(), At(0.99), At(1.0), unit);
    }
};

const double FRAME_MS = 1000.0 / 60.0;
double next_frame = 0.0;

// Waits for the next frame's time as the toolkit does, its idle callback
// (a logic step) running in between.
void WaitForFrame()
{
    while (NowMs() < next_frame) {
        logic();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    next_frame = std::max(next_frame + FRAME_MS, NowMs());
}

// Draws the frame, finished.
void DrawFrame()
{
    StudioDisplay();
    glFinish();
}

void NextFrame()
{
    WaitForFrame();
    DrawFrame();
}

void PlayFor(double ms)
{
    for (double end = NowMs() + ms; NowMs() < end;) NextFrame();
}

ProgramOptions program_options;

// --- the logic steps, as the show takes them ----------------------------------

// One logic step of the run: its clock and the slots after its pass.
struct Step {
    float millis = 0.0f;
    int params[16] = {};
    int types[16] = {};
    int frame = 0;   // the frame counter when it ran
};

// The driver's state before the first logged step: where it stood in the
// song's tracks and what the slots held.
struct DriverState {
    int trackindex[TIMELINE_TRACKS] = {};
    int params[16] = {};
    int types[16] = {};
};

std::vector<Step> steps;
DriverState first_state;
bool logging = false;
int frames_drawn = 0;

// An applied live message: the step it was applied at.
struct Applied {
    size_t step = 0;
    float millis = 0.0f;
    unsigned char bytes[3] = {};
};
std::vector<Applied> applied;

void SaveDriverState(DriverState* s)
{
    memcpy(s->trackindex, timeline_trackindex, sizeof s->trackindex);
    memcpy(s->params, scene_shader_params, sizeof s->params);
    memcpy(s->types, scene_shader_param_type, sizeof s->types);
}

// The slots as they stand now: those after the last logged step's pass
// (nothing else writes them between two steps).
void CloseLastStep()
{
    if (steps.empty()) return;
    memcpy(steps.back().params, scene_shader_params, sizeof steps.back().params);
    memcpy(steps.back().types, scene_shader_param_type, sizeof steps.back().types);
}

// The program's own hook for the live input (InstallHooks).
void (*installed_input_poll)() = nullptr;

// In each logic step before the driver's pass, in place of the live input's
// drain: the step logged (the previous one's slots closed), then the
// program's hook.
void LoggedInputPoll()
{
    if (logging) {
        if (steps.empty()) SaveDriverState(&first_state);
        CloseLastStep();
        Step s;
        s.millis = millis;
        s.frame = frames_drawn;
        steps.push_back(s);
    }
    if (installed_input_poll) installed_input_poll();
}

// The studio's recording hook, wrapped: each applied message logged with
// its step.
void LoggedMidiApplied(const std::string& port, const unsigned char* bytes, int size)
{
    if (logging && !steps.empty() && size == 3) {
        Applied a;
        a.step = steps.size() - 1;
        a.millis = millis;
        memcpy(a.bytes, bytes, 3);
        applied.push_back(a);
    }
    StudioRecordMIDI(port, bytes, size);
}

void StopLogging()
{
    CloseLastStep();
    logging = false;
}

void StartStudio(float from_ms)
{
    reshape(c_Width, c_Height);
    StudioStart(from_ms);
    InstallHooks(program_options);
    installed_input_poll = live_input_poll;
    live_input_poll = LoggedInputPoll;
    live_midi_applied = LoggedMidiApplied;
    while (!StudioStarted()) StudioDisplay();
    next_frame = NowMs();
}

std::unique_ptr<RtMidiOut> sender;

// --- record and playback: a performance ---------------------------------------

const int NOTES = 1000;

// 1,000 notes from a thread of their own at random moments (3-20 ms apart),
// each note off 1-6 messages after its note on, on channel 1.
void SendPerformance(std::atomic<bool>* done)
{
    std::mt19937 random(31);
    std::uniform_real_distribution<double> gap(3.0, 20.0);
    std::uniform_int_distribution<int> pitch(36, 96), later(1, 6);
    struct Pending {
        int due;
        unsigned char note;
    };
    std::vector<Pending> offs;
    int sent_on = 0;
    for (int i = 0; sent_on < NOTES || !offs.empty(); i++) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(gap(random)));
        std::vector<unsigned char> m;
        auto off = std::find_if(offs.begin(), offs.end(), [i](const Pending& p) { return p.due <= i; });
        if (off != offs.end() || sent_on == NOTES) {
            if (off == offs.end()) off = offs.begin();
            m = {0x80, off->note, 0};
            offs.erase(off);
        } else {
            unsigned char note = (unsigned char)pitch(random);
            m = {0x90, note, 100};
            offs.push_back({i + later(random), note});
            sent_on++;
        }
        sender->sendMessage(&m);
    }
    *done = true;
}

// Records a performance: the steps and applied messages logged, the take
// written; its path, or empty.
std::string Perform()
{
    StartStudio(60000.0f);
    PlayFor(500.0);
    StudioToggleRecord();
    logging = true;
    std::atomic<bool> done{false};
    std::thread thread(SendPerformance, &done);
    while (!done) {
        NextFrame();
        frames_drawn++;
    }
    thread.join();
    PlayFor(300.0);   // the last messages drained
    StopLogging();
    const Take* take = StudioRecordingTake();
    if (!take) {
        fprintf(report, "no take was opened\n");
        return "";
    }
    std::string path = std::string(TAKES_FOLDER) + "/" + take->name + ".mid";
    StudioEndTake();
    fprintf(report, "%-34s %llu messages reached the input's ring, %llu lost to overflow\n", "input",
            (unsigned long long)LiveInputRing()->written.load(), (unsigned long long)LiveInputRing()->dropped);
    fprintf(report, "%-34s %zu logic steps over %.1f s (%d frames), %zu messages applied\n", "performance",
            steps.size(), (steps.back().millis - steps.front().millis) / 1000.0, frames_drawn, applied.size());
    Figures gaps;
    for (size_t i = 1; i < steps.size(); i++) gaps.Add(steps[i].millis - steps[i - 1].millis);
    gaps.Print("clock advance between steps");
    return path;
}

// The step an event at `tick` falls due at by the driver's rule; steps.size()
// when none.
size_t DueStep(int64_t tick)
{
    long long due = (long long)TakeTickMs(tick);
    for (size_t s = 0; s < steps.size(); s++)
        if ((long long)(double)steps[s].millis >= due) return s;
    return steps.size();
}

void MeasureRecord()
{
    std::string path = Perform();
    if (path.empty()) return;
    Take take;
    std::string error;
    if (!ReadTake(path, &take, &error)) {
        fprintf(report, "%s\n", error.c_str());
        return;
    }
    fprintf(report, "%-34s %s: %zu events on %zu tracks\n", "take read back", path.c_str(), take.events.size(),
            take.tracks.size());
    size_t n = std::min(take.events.size(), applied.size());
    int same = 0, early = 0, late = 0, mismatched = 0, same_on = 0, ons = 0;
    Figures early_steps, early_ms;
    for (size_t i = 0; i < n; i++) {
        const TakeEvent& e = take.events[i];
        const Applied& a = applied[i];
        if (memcmp(e.bytes, a.bytes, 3) != 0) mismatched++;
        size_t due = DueStep(e.tick);
        bool on = (a.bytes[0] & 0xF0) == 0x90 && a.bytes[2] > 0;
        ons += on ? 1 : 0;
        if (due == a.step) {
            same++;
            same_on += on ? 1 : 0;
        } else if (due < a.step) {
            early++;
            early_steps.Add((double)(a.step - due));
            early_ms.Add(a.millis - steps[due].millis);
        } else {
            late++;
        }
    }
    fprintf(report, "%-34s %d of %d note ons, %d of %zu messages (%d due at an earlier step, %d later; %d bytes "
            "differ; %zu applied, %zu kept)\n",
            "due at the step applied at", same_on, ons, same, n, early, late, mismatched, applied.size(),
            take.events.size());
    // Early at a step of the same whole millisecond: the driver's clock
    // cannot tell such steps apart, whatever the tick. At a step of an
    // earlier one: the tick's due time lies below the step's millisecond.
    int same_ms = 0, earlier_ms = 0, old_same = 0;
    for (size_t i = 0; i < n; i++) {
        const Applied& a = applied[i];
        size_t due = DueStep(take.events[i].tick);
        if (due < a.step) {
            if ((long long)(double)steps[due].millis == (long long)(double)a.millis) same_ms++;
            else earlier_ms++;
        }
        // The same step by floor(T / 1.212), the tick of music time T.
        old_same += DueStep(TakeTickAt(a.millis)) == a.step ? 1 : 0;
    }
    fprintf(report, "%-34s %d at a step of the same whole millisecond, %d of an earlier one\n", "  early", same_ms,
            earlier_ms);
    fprintf(report, "%-34s %d of %zu messages (ticks floor(T / 1.212) of the steps' music times)\n",
            "  same step by floor(T/1.212)", old_same, n);
    int steps_same_ms = 0;
    for (size_t s = 1; s < steps.size(); s++)
        steps_same_ms += (long long)(double)steps[s].millis == (long long)(double)steps[s - 1].millis ? 1 : 0;
    fprintf(report, "%-34s %d of %zu steps read the whole millisecond of the step before\n", "  steps", steps_same_ms,
            steps.size());
    early_steps.Print("  early by (steps)", "steps");
    early_ms.Print("  early by (music time)");
}

void MeasurePlayback()
{
    std::string path = Perform();
    if (path.empty()) return;
    Take take;
    std::string error;
    if (!ReadTake(path, &take, &error)) {
        fprintf(report, "%s\n", error.c_str());
        return;
    }
    // The take plays in place of the performer, from the driver's state at
    // the first logged step.
    takes.clear();
    takes.push_back(take);
    takes_playing = true;
    ResetShaderParams();
    memcpy(timeline_trackindex, first_state.trackindex, sizeof first_state.trackindex);
    memcpy(scene_shader_params, first_state.params, sizeof first_state.params);
    memcpy(scene_shader_param_type, first_state.types, sizeof first_state.types);
    live_input_poll = nullptr;
    int differ = 0, types_differ = 0;
    int shown = 0;
    for (size_t s = 0; s < steps.size(); s++) {
        millis = steps[s].millis;
        UpdateShaderParams();
        bool values = memcmp(scene_shader_params, steps[s].params, sizeof steps[s].params) != 0;
        bool kinds = memcmp(scene_shader_param_type, steps[s].types, sizeof steps[s].types) != 0;
        differ += values ? 1 : 0;
        types_differ += kinds ? 1 : 0;
        if (values && shown < 5) {
            shown++;
            for (int slot = 0; slot < 16; slot++)
                if (scene_shader_params[slot] != steps[s].params[slot])
                    fprintf(report, "  step %zu at %.3f ms: slot %d performed %d, played back %d\n", s,
                            (double)steps[s].millis, slot, steps[s].params[slot], scene_shader_params[slot]);
        }
    }
    fprintf(report, "%-34s %d of %zu steps (slot types: %d)\n", "steps whose slots differ", differ, steps.size(),
            types_differ);
}

// --- cost --------------------------------------------------------------------

const int DENSE_PER_FRAME = 17;   // 1,000 three-byte messages a second
const int COST_TAKES = 10;

// A dense performance of 60 s from 60 s on: a message every millisecond,
// notes on and off alternately on channel 1.
Take DenseTake(int seed)
{
    std::mt19937 random((unsigned)seed);
    std::uniform_int_distribution<int> pitch(36, 96);
    Take take;
    int track = TakeTrackIndex(&take, "bench-midi:out ch 1");
    unsigned char note = 60;
    for (int i = 0; i < 60000; i++) {
        unsigned char m[3];
        if (i % 2 == 0) {
            note = (unsigned char)pitch(random);
            m[0] = 0x90, m[1] = note, m[2] = 100;
        } else {
            m[0] = 0x80, m[1] = note, m[2] = 0;
        }
        TakeAddMIDI(&take, track, 60000.0 + i, m, 3);
    }
    return take;
}

// The main thread's CPU time of `frames` frames, each with `work` before
// its drawing.
template <typename Work>
Figures Frames(int frames, Work work)
{
    Figures cpu;
    for (int i = 0; i < frames; i++) {
        double t = ThreadCPU();
        WaitForFrame();
        work();
        DrawFrame();
        frames_drawn++;
        cpu.Add((ThreadCPU() - t) * 1e3);
    }
    return cpu;
}

void MeasureCost()
{
    StartStudio(60500.0f);
    PlayFor(500.0);
    fprintf(report, "%-34s %zu takes of %zu events each, %d x %d\n", "takes loaded", takes.size(),
            takes.empty() ? (size_t)0 : takes[0].events.size(), g_Width, g_Height);

    // The ten takes playing, their steps logged for the driver's own figure
    // below.
    takes_playing = true;
    CueTakes((long long)millis);
    Frames(30, [] {});
    logging = true;
    steps.clear();
    frames_drawn = 0;
    Frames(600, [] {});
    StopLogging();
    DriverState start = first_state;
    std::vector<size_t> take_cursors;   // where the takes stood at the first logged step
    {
        // The cursors at the first step: the first event not yet due there.
        long long before = (long long)(double)steps.front().millis - 1;
        for (const Take& take : takes) {
            size_t k = 0;
            while (k < take.events.size() && (long long)TakeTickMs(take.events[k].tick) <= before) k++;
            take_cursors.push_back(k);
        }
    }
    int logged_frames = frames_drawn;

    // The whole frame, recording armed all along: without takes, with the
    // ten playing, with them and a frame's worth of messages recorded each
    // frame, and the same with the strip hidden (what of it is the strip's
    // drawing); in turns of a second each, so that the machine's other load
    // falls on all alike.
    StudioToggleRecord();
    Figures without, with, record_calls, recording, recording_unstripped;
    const std::string port = "bench-midi:out";
    int n = 0;
    auto record = [&](bool timed) {
        double t = ThreadCPU();
        for (int i = 0; i < DENSE_PER_FRAME; i++, n++) {
            unsigned char m[3] = {(unsigned char)(n % 2 ? 0x80 : 0x90), (unsigned char)(40 + n % 50),
                                  (unsigned char)(n % 2 ? 0 : 100)};
            StudioRecordMIDI(port, m, 3);
        }
        if (timed) record_calls.Add((ThreadCPU() - t) * 1e3);
    };
    for (int round = 0; round < 10; round++) {
        takes_playing = false;
        for (double v : Frames(60, [] {}).values) without.Add(v);
        takes_playing = true;
        CueTakes((long long)millis);
        for (double v : Frames(60, [] {}).values) with.Add(v);
        for (double v : Frames(60, [&] { record(true); }).values) recording.Add(v);
        session.strip_shown = false;
        for (double v : Frames(60, [&] { record(false); }).values) recording_unstripped.Add(v);
        session.strip_shown = true;
    }
    size_t recorded = StudioRecordingTake() ? StudioRecordingTake()->events.size() : 0;
    StudioToggleRecord();

    // The driver alone at the logged steps' clocks, frame by frame: with the
    // ten takes, and with none playing.
    auto driver = [&](bool playing) {
        Figures per_frame;
        for (int round = 0; round < 5; round++) {
            ResetShaderParams();
            memcpy(timeline_trackindex, start.trackindex, sizeof start.trackindex);
            memcpy(scene_shader_params, start.params, sizeof start.params);
            memcpy(scene_shader_param_type, start.types, sizeof start.types);
            takes_playing = playing;
            for (size_t t = 0; t < takes.size(); t++) takes[t].next = take_cursors[t];
            size_t s = 0;
            while (s < steps.size()) {
                int frame = steps[s].frame;
                double t0 = ThreadCPU();
                for (; s < steps.size() && steps[s].frame == frame; s++) {
                    millis = steps[s].millis;
                    UpdateShaderParams();
                }
                per_frame.Add((ThreadCPU() - t0) * 1e3);
            }
        }
        return per_frame;
    };
    Figures driver_without = driver(false);
    Figures driver_with = driver(true);

    fprintf(report, "%-34s %.1f logic steps a frame\n", "steps", (double)steps.size() / (double)logged_frames);
    driver_without.Print("UpdateShaderParams, no takes");
    driver_with.Print("UpdateShaderParams, 10 takes");
    fprintf(report, "%-34s %+.4f ms median, %+.4f ms mean per frame\n", "  added by 10 takes",
            driver_with.At(0.5) - driver_without.At(0.5), driver_with.Mean() - driver_without.Mean());
    record_calls.Print("StudioRecordMIDI x 17 a frame");
    fprintf(report, "%-34s %zu events kept\n", "  recorded", recorded);
    without.Print("whole frame, armed, no takes");
    with.Print("whole frame, armed, 10 takes");
    recording.Print("whole frame, 10 playing + record");
    recording_unstripped.Print("  the same, strip hidden");
    fprintf(report, "%-34s %+.4f ms by 10 takes, %+.4f ms more by recording, median per frame\n",
            "  whole frame added", with.At(0.5) - without.At(0.5), recording.At(0.5) - with.At(0.5));
    fprintf(report, "%-34s %+.4f ms median per frame\n", "  the strip while recording",
            recording.At(0.5) - recording_unstripped.At(0.5));
}

// --- edit --------------------------------------------------------------------

// A take of 2,000 notes on and off from 60 s to 80 s.
Take SparseTake()
{
    Take take;
    int track = TakeTrackIndex(&take, "bench-midi:out ch 1");
    for (int i = 0; i < 2000; i++) {
        unsigned char m[3] = {(unsigned char)(i % 2 ? 0x80 : 0x90), (unsigned char)(48 + (i / 2) % 24),
                              (unsigned char)(i % 2 ? 0 : 100)};
        TakeAddMIDI(&take, track, 60000.0 + i * 10.0, m, 3);
    }
    return take;
}

void MeasureEdit()
{
    StartStudio(70000.0f);
    PlayFor(500.0);
    StudioControlPause();
    PlayFor(300.0);
    session.view.start_ms = millis - 4000.0;
    session.view.span_ms = 8000.0;
    PlayFor(300.0);
    std::mt19937 random(5);
    Figures to_frame, to_exact, in_release;
    int moved = 0;
    for (int i = 0; i < 50; i++) {
        Take& take = takes[0];
        // An event in view, not too near the edges.
        std::vector<size_t> in_view;
        for (size_t k = 0; k < take.events.size(); k++) {
            double ms = TakeTickMs(take.events[k].tick);
            if (ms > session.view.start_ms + 500.0 && ms < session.view.start_ms + session.view.span_ms - 500.0)
                in_view.push_back(k);
        }
        if (in_view.empty()) break;
        const TakeEvent& e = take.events[in_view[random() % in_view.size()]];
        int x = (int)std::lround(TimelineXAt(session.view, TakeTickMs(e.tick)));
        unsigned long version = takes_version;
        StudioTakePress(0, x, false);
        DrawFrame();   // the press's frame (the selection)
        WaitForFrame();
        int to = x + (i % 2 ? -6 : 6);
        double released = NowMs();
        StudioTakeRelease(to);
        double edited = NowMs();
        DrawFrame();
        double shown = NowMs();
        to_frame.Add(shown - released);
        in_release.Add(edited - released);
        if (shown - released > 40.0)
            fprintf(report, "  edit %d: %.1f ms to its frame (%.1f ms in the release, %.1f ms the frame)\n", i + 1,
                    shown - released, edited - released, shown - edited);
        while (PreRollPending() || !session.exact) DrawFrame();
        to_exact.Add(NowMs() - released);
        if (to_exact.values.back() > 1000.0)
            fprintf(report, "  edit %d: %.0f ms to the exact frame\n", i + 1, to_exact.values.back());
        if (takes_version != version) moved++;
        PlayFor(400.0);   // saved once quiet, and read back by the watcher
    }
    fprintf(report, "%-34s %d of 50 edits moved an event (view %.0f ms across %.0f px)\n", "edits", moved,
            session.view.span_ms, session.view.width);
    to_frame.Print("release to its frame drawn");
    in_release.Print("  of it in StudioTakeRelease");
    to_exact.Print("release to the exact frame");
}

int Run()
{
    if (mode == "record") MeasureRecord();
    else if (mode == "playback") MeasurePlayback();
    else if (mode == "cost") MeasureCost();
    else if (mode == "edit") MeasureEdit();
    return 0;
}

std::string MakeShowFolder(const fs::path& source)
{
    char tmpl[] = "/tmp/vornak-bench-takes-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::create_directories(dir / "data/music");
    for (const char* d : {"data/shaders", "data/gfx", "data/models", "data/video", "vellumar_shaders", "vellumar_fonts"})
        fs::create_directory_symlink(source / d, dir / d);
    for (const char* f : {"music.mid", "velorinta.mp3"})
        fs::create_symlink(source / "data/music" / f, dir / "data/music" / f);
    std::ifstream in(source / "data/music/mapping.txt");
    std::string mapping((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A slot that no track of the song writes.
    std::ofstream(dir / "data/music/mapping.txt") << mapping << "5,midi-in channel 1 notes,trig\n";
    return dir;
}

// The takes a mode starts with, in the show folder's data/takes.
bool WriteStartingTakes()
{
    fs::remove_all(TAKES_FOLDER);
    fs::create_directories(TAKES_FOLDER);
    std::vector<Take> list;
    if (mode == "cost")
        for (int i = 0; i < COST_TAKES; i++) list.push_back(DenseTake(100 + i));
    if (mode == "edit") list.push_back(SparseTake());
    for (size_t i = 0; i < list.size(); i++) {
        char name[64];
        snprintf(name, sizeof name, "%s/take-%03zu.mid", TAKES_FOLDER, i + 1);
        std::string error;
        if (!WriteTake(list[i], name, &error)) {
            fprintf(report, "%s\n", error.c_str());
            return false;
        }
    }
    return true;
}

// One mode in this process: the studio with the live layer over the show.
int RunInProcess(int argc, char** argv)
{
    program_options.studio.studio = true;
    LiveOptions& options = program_options.live;
    options.midi_in = "bench-midi:out";
    std::string error;
    if (!WriteStartingTakes()) return 1;
    if (!LiveOpen(options, &studio_transport, nullptr, &error)) {
        fprintf(report, "%s: %s\n", mode.c_str(), error.c_str());
        return 1;
    }
    StudioConfigure(0.0f, false);
    return StartShow(argc, argv, Run);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> modes;
    for (int i = 1; i < argc; i++) modes.push_back(argv[i]);
    if (modes.empty()) modes = {"record", "playback", "cost", "edit"};

    std::string error;
    if (!StartJackServer(&jack, &error, 128)) {
        fprintf(stderr, "bench_takes: %s\n", error.c_str());
        return 1;
    }
    UseJackServer(jack);
    show_dir = MakeShowFolder(VORNAK_SOURCE_DIR);
    int status = 0;
    for (const std::string& m : modes) {
        fflush(stdout);
        // Each mode in a process of its own: the show's state is global and
        // starts once.
        int pid = fork();
        if (pid == 0) {
            if (chdir(show_dir.c_str()) != 0) _exit(1);
            sender = OpenJackSender("bench-midi", &error);
            if (!sender) _exit(1);
            report = fdopen(dup(STDOUT_FILENO), "w");
            fprintf(report, "== %s\n", m.c_str());
            fflush(report);
            if (!freopen("/dev/null", "w", stdout)) _exit(1);
            mode = m;
            char* args[] = {argv[0], nullptr};
            RunInProcess(1, args);
            fflush(report);
            _exit(0);
        }
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) {
            printf("%s: the run ended with %s %d\n", m.c_str(), WIFEXITED(wstatus) ? "status" : "signal",
                   WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus));
            status = 1;
        }
    }
    StopJackServer(&jack);
    fs::remove_all(show_dir);
    return status;
}
