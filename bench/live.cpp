// Live control and sync, measured in the real program with a real JACK
// server (dummy backend, 48 kHz, 128-frame periods) that this benchmark
// starts itself:
//
//   latency   from a MIDI note sent into JACK (RtMidi's output in this
//             process) to the end of the first frame drawn with its slot set,
//             at 640 x 360: the studio's frames driven as the toolkit drives
//             them (a frame every 16.7 ms, logic steps in between), notes at
//             random moments. Targets: median <= one frame + 5 ms (21.7 ms),
//             p99 <= two frames (33.3 ms).
//   chase     MIDI Time Code at 25 fps from a sender thread here: the time to
//             lock (from the first quarter frame of a timecode that starts
//             after a pause to the first frame drawn within one video frame
//             of it; target <= 250 ms), then the music clock against the
//             timecode at every logic step over 60 s (target: within 16.7 ms).
//   osc       the real vornak --studio as a child process: /vornak/jump sent
//             with liblo over loopback to its "studio: at" line on standard
//             output.
//   idle      what an open MIDI port and OSC server cost while nothing comes:
//             the CPU time of the threads that opening them started (RtMidi's
//             JACK client, woken every period) per second, over 30 s, and one
//             LivePollFrame call, against the CPU time of one of the show's
//             frames at 640 x 360.
//
//   SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24 -noreset"
//       build/bench/bench_live [latency|chase|osc|idle ...]   (all four by default)
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <RtMidi.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <lo/lo.h>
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
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/cputime.h"
#include "engine/render/framebuffers.h"
#include "engine/show/frameloop.h"
#include "engine/show/playlist.h"
#include "engine/show/startup.h"
#include "engine/timeline/params.h"
#include "live/live.h"
#include "program/hooks.h"
#include "program/options.h"
#include "studio/control.h"
#include "studio/studio.h"
#include "tests/support/jack.h"
#include "tests/support/live_peers.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

FILE* report = nullptr;
std::string mode;
std::string show_dir;
JackServer jack;

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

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
    void Print(const char* name, const char* unit = "ms") const
    {
        if (values.empty()) {
            fprintf(report, "%-28s no samples\n", name);
            return;
        }
        fprintf(report, "%-28s n %5zu  min %7.2f  median %7.2f  p99 %7.2f  max %7.2f %s\n", name, values.size(),
                At(0.0), At(0.5), At(0.99), At(1.0), unit);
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

// The command line of the mode measured; its hooks are the program's.
ProgramOptions program_options;

void StartStudio(float from_ms)
{
    reshape(c_Width, c_Height);
    StudioStart(from_ms);
    InstallHooks(program_options);
    while (!StudioStarted()) StudioDisplay();
    next_frame = NowMs();
}

std::unique_ptr<RtMidiOut> sender;

// --- latency ---

void MeasureLatency()
{
    Figures latency;
    std::mt19937 random(27);
    std::uniform_real_distribution<double> gap(40.0, 140.0);
    bool on = false;
    for (int i = 0; i < 300; i++) {
        PlayFor(gap(random));
        on = !on;
        int expected = on ? 60 : -1;
        std::vector<unsigned char> note = {(unsigned char)(on ? 0x90 : 0x80), 60, 100};
        double sent = NowMs();
        sender->sendMessage(&note);
        for (;;) {
            WaitForFrame();
            bool set = scene_shader_params[5] == expected;   // what this frame draws with
            DrawFrame();
            if (set) {
                latency.Add(NowMs() - sent);
                break;
            }
            if (NowMs() - sent > 1000.0) break;
        }
    }
    char name[64];
    snprintf(name, sizeof name, "note to frame at %dx%d", g_Width, g_Height);
    latency.Print(name);
}

// --- chase ---

const double OFFSET_MS = -3600000.0;   // --chase-offset -3600

void MeasureChase()
{
    TimecodeSender tc;
    tc.out = sender.get();
    Figures lock, offsets;
    const double starts[] = {3630000.0, 3700000.0, 3660000.0, 3800000.0, 3620000.0, 3750000.0, 3640000.0, 3690000.0};
    for (double start : starts) {
        tc.Stop();
        PlayFor(1500.0);   // a dropout: the show runs on, then pauses
        tc.Start(start);
        double begun = NowMs();
        double locked = -1.0;
        while (NowMs() - begun < 2000.0) {
            NextFrame();
            logic();   // the clock as it reads now, not before the frame was drawn
            double expected = tc.Now() + OFFSET_MS;
            if (!StudioControlPaused() && std::fabs(millis - expected) <= FRAME_MS) {
                locked = NowMs() - begun;
                break;
            }
        }
        if (locked >= 0) lock.Add(locked);
        // Where this lock left the clock against the timecode.
        Figures settled;
        for (double end = NowMs() + 500.0; NowMs() < end;) {
            NextFrame();
            logic();
            settled.Add(millis - (tc.Now() + OFFSET_MS));
        }
        offsets.Add(settled.At(0.5));
    }
    lock.Print("time to lock");
    offsets.Print("music - timecode per lock");

    // Locked: the clock against the timecode at every logic step.
    Figures error, signed_error;
    double end = NowMs() + 60000.0;
    while (NowMs() < end) {
        NextFrame();
        logic();
        double expected = tc.Now() + OFFSET_MS;
        error.Add(std::fabs(millis - expected));
        signed_error.Add(millis - expected);
    }
    tc.Stop();
    error.Print("|music - timecode| over 60 s");
    signed_error.Print("  music - timecode");
}

// --- idle ---

std::set<std::string> Threads()
{
    std::set<std::string> tids;
    DIR* d = opendir("/proc/self/task");
    if (!d) return tids;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') tids.insert(e->d_name);
    closedir(d);
    return tids;
}

// CPU seconds of a thread of this process, to the nanosecond (the
// scheduler's own count: /proc's tick counts are 10 ms coarse).
double TaskCPU(const std::string& tid)
{
    std::ifstream in("/proc/self/task/" + tid + "/schedstat");
    double ns = 0.0;
    in >> ns;
    return ns * 1e-9;
}

// The threads that opening the live layer's ports and server started.
std::set<std::string> live_threads;

void MeasureIdle()
{
    const std::set<std::string>& live = live_threads;

    // The show's own frame, for scale.
    Figures frame_cpu;
    for (int i = 0; i < 300; i++) {
        double cpu = ProcessCPU();
        NextFrame();
        frame_cpu.Add((ProcessCPU() - cpu) * 1e3);
    }
    frame_cpu.Print("show frame CPU");

    double start_cpu = 0.0;
    for (const std::string& t : live) start_cpu += TaskCPU(t);
    double start = NowMs();
    PlayFor(30000.0);
    double cpu = 0.0;
    for (const std::string& t : live) cpu += TaskCPU(t);
    double seconds = (NowMs() - start) / 1000.0;
    fprintf(report, "%-28s %zu threads, %.3f ms CPU per second (%.4f ms per 16.7 ms frame)\n", "live threads idle",
            live.size(), (cpu - start_cpu) * 1e3 / seconds, (cpu - start_cpu) * 1e3 / seconds / 60.0);

    Figures poll;
    for (int i = 0; i < 20000; i++) {
        double t = ThreadCPU();
        LivePollFrame();
        poll.Add((ThreadCPU() - t) * 1e6);
    }
    poll.Print("LivePollFrame, nothing came", "us");
}

int Run()
{
    if (mode == "latency") {
        StartStudio(60000.0f);
        PlayFor(500.0);
        MeasureLatency();
    } else if (mode == "chase") {
        StartStudio(0.0f);
        MeasureChase();
    } else if (mode == "idle") {
        StartStudio(200000.0f);
        PlayFor(500.0);
        MeasureIdle();
    }
    return 0;
}

std::string MakeShowFolder(const fs::path& source)
{
    char tmpl[] = "/tmp/vornak-bench-live-XXXXXX";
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

// One mode in this process: the studio with the live layer over the show.
int RunInProcess(int argc, char** argv)
{
    program_options.studio.studio = true;
    LiveOptions& options = program_options.live;
    options.midi_in = "bench-midi:out";
    options.chase_mtc = mode == "chase";
    options.chase_offset = OFFSET_MS / 1000.0;
    if (mode == "idle") options.osc_port = 47123;
    std::set<std::string> before = Threads();
    std::string error;
    if (!LiveOpen(options, &studio_transport, nullptr, &error)) {
        fprintf(report, "%s: %s\n", mode.c_str(), error.c_str());
        return 1;
    }
    for (const std::string& t : Threads())
        if (!before.count(t)) live_threads.insert(t);
    StudioConfigure(0.0f, false);
    return StartShow(argc, argv, Run);
}

// The real program as a child: /vornak/jump to its "studio: at" line.
void MeasureOscRoundTrip()
{
    const int port = 47124;
    ChildProcess child;
    std::string vornak = std::string(VORNAK_BINARY_DIR) + "/vornak";
    if (!StartChild(&child, {vornak, "--studio", "--from", "100", "--osc", std::to_string(port)}, show_dir,
                    {"SDL_AUDIODRIVER=dummy"})) {
        fprintf(report, "osc: cannot start %s\n", vornak.c_str());
        return;
    }
    if (!WaitForOutput(&child, "studio: at 100.000 s", 120)) {
        fprintf(report, "osc: the studio did not start\n%s%s", child.out.c_str(), child.err.c_str());
        WaitForExit(&child, 1);
        return;
    }
    lo_address to = lo_address_new("127.0.0.1", std::to_string(port).c_str());
    Figures trip;
    for (int i = 0; i < 100; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        float seconds = 20.0f + (float)((i * 37) % 280);
        char line[64];
        snprintf(line, sizeof line, "studio: at %.3f s", (double)seconds);
        size_t seen = child.out.size();
        double sent = NowMs();
        lo_send(to, "/vornak/jump", "f", seconds);
        while (child.out.find(line, seen) == std::string::npos && NowMs() - sent < 5000.0) ReadOutputFor(&child, 0.0005);
        if (child.out.find(line, seen) != std::string::npos) trip.Add(NowMs() - sent);
    }
    lo_address_free(to);
    kill(child.pid, SIGTERM);
    WaitForExit(&child, 10);
    trip.Print("osc /vornak/jump to line");
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> modes;
    for (int i = 1; i < argc; i++) modes.push_back(argv[i]);
    if (modes.empty()) modes = {"latency", "chase", "osc", "idle"};

    std::string error;
    if (!StartJackServer(&jack, &error, 128)) {
        fprintf(stderr, "bench_live: %s\n", error.c_str());
        return 1;
    }
    UseJackServer(jack);
    show_dir = MakeShowFolder(VORNAK_SOURCE_DIR);
    int status = 0;
    for (const std::string& m : modes) {
        fflush(stdout);
        if (m == "osc") {
            report = stdout;
            fprintf(report, "== osc\n");
            MeasureOscRoundTrip();
            continue;
        }
        // Each in-process mode in a process of its own: the show's state is
        // global and starts once.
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
