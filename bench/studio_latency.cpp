// The studio mode's latencies and the overlay's cost, in the real program:
// the show's own start-up and loading, then the studio's callbacks driven as
// the toolkit drives them (a frame every 16 ms, keys in between).
//
//   jump         from a key to the end of the first frame drawn at the new
//                time (its swap included): jumps across the show with the
//                arrows and the scene keys, and jumps that land inside the
//                video scene (the video seeks to the frame due there)
//   shader save  from the moment a changed data/shaders/eye.fs is written to
//                the end of the first frame drawn with the rebuilt program
//                (the studio waits for 100 ms of quiet first)
//   overlay      the overlay's own cost per frame at the window's size: the
//                frame's work finished (glFinish), then the overlay drawn and
//                finished again; in wall time and in the process's CPU time
//   strip        the timeline strip's cost in a frame: paused frames (the
//                held picture, the swap) with and without it, alternating
//   scrub        paused, from a pointer move while dragging on the strip to
//                the end of the frame drawn at the pointer's time, in the
//                long scene (4) and the logo scene (7)
//   envelope     the time to work out the soundtrack's loudness envelope
//   exact        paused, from a jump to the end of the frame that shows the
//                landing exactly (its pre-roll done in slices between
//                frames at the timer's pace), at 20 moments of the red
//                circle and 20 of the eye scene (the scenes whose targets
//                build up between clears)
//
// Targets: jump at most 100 ms (250 ms landing in the video scene), shader
// save at most 250 ms, overlay and strip at most 0.3 ms at 640 x 360, scrub
// at most 50 ms; exact median at most 1 s, worst 3 s.
//
// Run from anywhere (it works in a copy of the show's folder that it makes
// under /tmp, so that it can change a shader file):
//   SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench_studio_latency
// BENCH_OVERLAY_ONLY=1 measures the overlay alone, BENCH_EXACT_ONLY=1 the
// exact landings alone; BENCH_VERBOSE=1 prints
// every jump, BENCH_JUMPTIME=1 the jump's own work apart from its frame.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/cputime.h"
#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "engine/show/frameloop.h"
#include "engine/show/jump.h"
#include "engine/show/playlist.h"
#include "engine/show/startup.h"
#include "studio/envelope.h"
#include "studio/overlay.h"
#include "studio/session.h"
#include "studio/studio.h"

namespace fs = std::filesystem;

namespace {

FILE* report = nullptr;   // where the figures go

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Figures {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    double Median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    }
    void Print(const char* name) const
    {
        if (values.empty()) {
            fprintf(report, "%-22s no samples\n", name);
            return;
        }
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        fprintf(report, "%-22s n %3zu  min %7.2f  median %7.2f  p90 %7.2f  max %7.2f ms\n", name, v.size(), v.front(),
               v[v.size() / 2], v[v.size() * 9 / 10], v.back());
    }
};

// One frame as the toolkit's timer asks for it, finished.
void Frame()
{
    StudioDisplay();
    glFinish();
}

// Plays frames at the timer's pace for a while.
void PlayFor(double ms)
{
    double end = NowMs() + ms;
    while (NowMs() < end) {
        double start = NowMs();
        Frame();
        double left = 16.0 - (NowMs() - start);
        if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds((long)(left * 1000)));
    }
}

double KeyToFrame(int special)
{
    double start = NowMs();
    StudioSpecial(special, 0, 0);
    Frame();
    return NowMs() - start;
}

void MeasureJumps()
{
    Figures across, video;
    const int keys[] = {GLUT_KEY_UP, GLUT_KEY_PAGE_DOWN, GLUT_KEY_DOWN, GLUT_KEY_PAGE_UP, GLUT_KEY_RIGHT,
                        GLUT_KEY_HOME, GLUT_KEY_UP, GLUT_KEY_UP, GLUT_KEY_PAGE_DOWN, GLUT_KEY_LEFT};
    for (int round = 0; round < 3; round++) {
        for (int key : keys) {
            double ms = KeyToFrame(key);
            (current_scene == 3 ? video : across).Add(ms);
            if (getenv("BENCH_VERBOSE")) fprintf(report, "  key %d -> %.3f s scene %d: %.1f ms\n", key, millis / 1000.0, current_scene, ms);
            PlayFor(100);
        }
    }
    // Inside the video scene: 5 s steps back and forth from 150 s.
    StudioSpecial(GLUT_KEY_HOME, 0, 0);
    for (int i = 0; i < 3; i++) StudioSpecial(GLUT_KEY_PAGE_DOWN, 0, 0);   // scene 3 ... 4
    StudioSpecial(GLUT_KEY_PAGE_UP, 0, 0);                                   // 148.8 s
    PlayFor(100);
    for (int round = 0; round < 2; round++) {
        for (int step = 0; step < 6; step++) {
            video.Add(KeyToFrame(GLUT_KEY_RIGHT));
            PlayFor(100);
        }
        for (int step = 0; step < 6; step++) {
            video.Add(KeyToFrame(GLUT_KEY_LEFT));
            PlayFor(100);
        }
    }
    across.Print("jump");
    video.Print("jump into the video");
}

void MeasureShaderSave()
{
    Figures save;
    StudioSpecial(GLUT_KEY_HOME, 0, 0);
    for (int i = 0; i < 4; i++) StudioSpecial(GLUT_KEY_PAGE_DOWN, 0, 0);   // the eye scene
    PlayFor(300);
    std::string original;
    {
        std::ifstream in("data/shaders/eye.fs");
        original.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (int i = 0; i < 12; i++) {
        unsigned int before = shaders[eye];
        {
            // A real change each time, so the driver compiles it anew.
            std::ofstream out("data/shaders/eye.fs");
            out << original << "\n// edit " << i << "\n";
        }
        double start = NowMs();
        double seen = -1.0;
        while (NowMs() - start < 2000.0) {
            double frame_start = NowMs();
            Frame();
            if (shaders[eye] != before) {
                seen = NowMs() - start;
                break;
            }
            double left = 16.0 - (NowMs() - frame_start);
            if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds((long)(left * 1000)));
        }
        if (seen >= 0) save.Add(seen);
        PlayFor(200);
    }
    std::ofstream out("data/shaders/eye.fs");
    out << original;
    save.Print("shader save to frame");
}

void MeasureOverlay()
{
    Figures cost;
    std::vector<OverlayLine> lines = {{"3:10.125  scene 5 eye", false},
                                      {"60 fps  9.1 ms", false},
                                      {"slot 0: 65  slot 1: 127", false},
                                      {"playing  loop scene 5", false},
                                      {"reload failed: data/shaders/eye", true},
                                      {"0:12(3): error: syntax error, unexpected '}'", true}};
    // Wall time suffers from whatever else the machine runs; the CPU time
    // of the whole process (the rasterizer's threads included) does less.
    Figures cpu;
    for (int i = 0; i < 300; i++) {
        Frame();
        double start = NowMs(), start_cpu = ProcessCPU() * 1e3;
        OverlayDraw(lines);
        glFinish();
        cost.Add(NowMs() - start);
        cpu.Add(ProcessCPU() * 1e3 - start_cpu);
    }
    char name[64];
    snprintf(name, sizeof name, "overlay at %dx%d", g_WindowWidth, g_WindowHeight);
    cost.Print(name);
    snprintf(name, sizeof name, "overlay CPU at %dx%d", g_WindowWidth, g_WindowHeight);
    cpu.Print(name);

    // Alone the overlay pays for a flush of the renderer of its own; in the
    // studio it rides on the frame's. So also: paused frames (the held
    // picture, the overlay, the swap) with and without it, alternating.
    session.strip_shown = false;
    StudioKeyboard(' ', 0, 0);
    Frame();
    Figures with, without, with_cpu, without_cpu;
    for (int i = 0; i < 600; i++) {
        session.overlay_shown = i % 2 == 0;
        double start = NowMs(), start_cpu = ProcessCPU() * 1e3;
        Frame();
        (session.overlay_shown ? with : without).Add(NowMs() - start);
        (session.overlay_shown ? with_cpu : without_cpu).Add(ProcessCPU() * 1e3 - start_cpu);
    }
    session.overlay_shown = true;
    session.strip_shown = true;
    StudioKeyboard(' ', 0, 0);
    with.Print("paused frame, overlay");
    without.Print("paused frame, none");
    with_cpu.Print("  CPU, overlay");
    without_cpu.Print("  CPU, none");
    fprintf(report, "overlay in a frame     median %.2f ms wall, %.2f ms CPU\n", with.Median() - without.Median(),
            with_cpu.Median() - without_cpu.Median());
}

// Paused frames with and without the strip, alternating (the overlay off).
void MeasureStrip()
{
    session.overlay_shown = false;
    StudioKeyboard(' ', 0, 0);
    Frame();
    Figures with, without, with_cpu, without_cpu;
    for (int i = 0; i < 600; i++) {
        session.strip_shown = i % 2 == 0;
        double start = NowMs(), start_cpu = ProcessCPU() * 1e3;
        Frame();
        (session.strip_shown ? with : without).Add(NowMs() - start);
        (session.strip_shown ? with_cpu : without_cpu).Add(ProcessCPU() * 1e3 - start_cpu);
    }
    session.strip_shown = true;
    session.overlay_shown = true;
    StudioKeyboard(' ', 0, 0);
    with.Print("paused frame, strip");
    without.Print("paused frame, none");
    fprintf(report, "strip in a frame       median %.2f ms wall, %.2f ms CPU at %dx%d\n",
            with.Median() - without.Median(), with_cpu.Median() - without_cpu.Median(), g_WindowWidth, g_WindowHeight);
}

// Paused, a left-button drag across the strip with the view on one scene:
// each move, then the frame that shows the pointer's time.
void MeasureScrub()
{
    StudioKeyboard(' ', 0, 0);
    int y = g_WindowHeight - 10;
    for (int scene : {4, 7}) {
        Figures latency;
        session.view.start_ms = SceneStartMillis(scene);
        session.view.span_ms = std::min(10000.0f, SceneEndMillis(scene) - SceneStartMillis(scene));
        StudioPointer(GLUT_LEFT_BUTTON, GLUT_DOWN, 10, y, false);
        Frame();
        for (int i = 0; i < 60; i++) {
            int x = 20 + (i * 37) % (g_WindowWidth - 40);
            double start = NowMs();
            StudioMotion(x, y);
            Frame();
            latency.Add(NowMs() - start);
        }
        StudioPointer(GLUT_LEFT_BUTTON, GLUT_UP, 20, y, false);
        char name[64];
        snprintf(name, sizeof name, "scrub in scene %d", scene);
        latency.Print(name);
    }
    session.view = TimelineWholeShow(StudioEndMillis(), g_WindowWidth);
    StudioKeyboard(' ', 0, 0);
}

void MeasureEnvelope()
{
    Figures took;
    for (int i = 0; i < 3; i++) {
        double start = NowMs();
        std::string error;
        std::vector<float> envelope = ComputeEnvelope("data/music/velorinta.mp3", &error);
        took.Add(NowMs() - start);
        if (envelope.empty()) fprintf(report, "envelope: %s\n", error.c_str());
    }
    took.Print("envelope (main thread)");
    fprintf(report, "envelope on its thread at start-up: %.1f ms\n", EnvelopeMilliseconds());
}

void MeasureExact()
{
    if (!StudioPaused()) StudioKeyboard(' ', 0, 0);
    Frame();
    for (int scene : {6, 5}) {
        Figures took;
        float start = SceneStartMillis(scene), length = SceneEndMillis(scene) - start;
        for (int i = 1; i <= 20; i++) {
            // Spread over the scene, off the frame grid.
            float t = start + length * (float)((i * 0.618034) - (long)(i * 0.618034));
            double begin = NowMs();
            StudioJump(t);
            Frame();
            while (!session.exact || session.need_frame) {
                double frame_start = NowMs();
                Frame();
                double left = 16.0 - (NowMs() - frame_start);
                if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds((long)(left * 1000)));
            }
            took.Add(NowMs() - begin);
            if (getenv("BENCH_VERBOSE"))
                fprintf(report, "  exact at %.3f s: %.1f ms (%ld frames)\n", t / 1000.0, NowMs() - begin, PreRollFramesTotal());
        }
        took.Print(scene == 6 ? "exact, red circle" : "exact, eye");
        fflush(report);
    }
    StudioKeyboard(' ', 0, 0);
}

int Run()
{
    // The show's first event: the window at its size.
    reshape(c_Width, c_Height);
    StudioStart(190000.0f);
    frame_complete = StudioFrameComplete;
    while (!StudioStarted()) StudioDisplay();
    PlayFor(500);
    if (getenv("BENCH_JUMPTIME")) {
        for (float t : {205052.0f, 60000.0f, 160000.0f, 250000.0f, 310000.0f, 205052.0f}) {
            double a = NowMs();
            JumpTo(t);
            double b = NowMs();
            Frame();
            double c = NowMs();
            fprintf(report, "  JumpTo(%.0f) %.2f ms, frame %.2f ms\n", t, b - a, c - b);
        }
    }
    if (getenv("BENCH_EXACT_ONLY")) {
        MeasureExact();
        return 0;
    }
    MeasureOverlay();
    if (getenv("BENCH_OVERLAY_ONLY")) return 0;
    MeasureStrip();
    MeasureScrub();
    MeasureEnvelope();
    MeasureJumps();
    MeasureShaderSave();
    MeasureExact();
    return 0;
}

// A copy of the show's folder whose shaders may be changed.
std::string MakeShowFolder(const fs::path& source)
{
    char tmpl[] = "/tmp/vornak-bench-studio-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::create_directories(dir / "data");
    fs::copy(source / "data/shaders", dir / "data/shaders");
    for (const char* d : {"data/gfx", "data/music", "data/models", "data/video", "vellumar_shaders", "vellumar_fonts"})
        fs::create_directory_symlink(source / d, dir / d);
    return dir;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string dir = MakeShowFolder(VORNAK_SOURCE_DIR);
    if (chdir(dir.c_str()) != 0) return 1;
    // The figures go where standard output went; the engine's log and the
    // studio's lines would drown them.
    report = fdopen(dup(STDOUT_FILENO), "w");
    if (!report || !freopen("/dev/null", "w", stdout)) return 1;
    StartShow(argc, argv, Run);
    fflush(report);
    fs::remove_all(dir);
    return 0;
}
