// The loading phase as the show runs it: the show's own start-up (window of
// 640 x 360, console and its shader, video player, MIDI and mapping files,
// audio device), then the frame loop's callbacks driven by freeglut's event
// loop, and the loader scene loading the production's data (data/, made by
// the default build), from the first event to assets_loaded.
//
// Reported:
//   total        first loader call to the end of the display call that sets
//                assets_loaded (wall clock); the next display call draws the
//                first show frame
//   frames       display calls, and the longest of them
//   items        every loading frame (one program, one image, or both
//                models) with its duration, the ten longest listed (all
//                of them with RES_LOADING_ALL=1)
//   loader-only  the cost of the item itself inside those frames: the frame
//                minus the median drawing frame (clear, post pass, swap)
//   cycles       each loading frame ends a cycle of ten display calls that
//                starts on a tick of the frame loop's 16 ms timer: when the
//                nine drawing frames end before the next tick, the cycle
//                lasts one tick (or the work, if the loading frame runs past
//                it); when they do not, that tick only asks for a redisplay
//                already asked for, and the cycle waits for the one after
//   CPU          the main thread's CPU time in the display calls (drawing and
//                loading frames apart) and the whole process's over the
//                phase (the driver's and the image worker's threads too):
//                figures that hold up better than wall time on a busy machine
//
// Targets: total at most 1.2 s, no frame over 250 ms.
//
// Run: SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench_res_loading
// (any working directory: it moves to the repository root, or to BENCH_DIR
// when that is set, to time another copy of the data), or
// bench/res_loading_runs.sh N for the median and spread of N runs.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/cputime.h"
#include "engine/render/assets.h"
#include "engine/render/shaders.h"
#include "engine/scenes/loader.h"
#include "engine/show/frameloop.h"
#include "engine/show/startup.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
    double start_ms;   // since the first loader call
    double ms;
    double cpu_ms;     // the main thread's CPU time in the call
    std::string item;  // empty for a drawing frame
};
std::vector<Frame> frames;
Clock::time_point first_call, loaded;
double first_call_cpu = 0, loaded_cpu = 0;  // process CPU time, s

// What the loader has loaded so far, to name the item a frame loaded.
std::string Progress()
{
    return std::to_string(shader_index) + "/" + std::to_string(texture_index) + "/" + (assets_loaded ? "1" : "0");
}

std::string ItemName(int old_shader, int old_texture)
{
    if (shader_index != old_shader) return std::string("program ") + shaderss[old_shader];
    if (texture_index != old_texture) return std::string("image ") + texturess[old_texture];
    return "both models";
}

void TimedDisplay()
{
    int old_shader = shader_index, old_texture = texture_index;
    std::string before = Progress();
    auto start = Clock::now();
    if (frames.empty()) {
        first_call = start;
        first_call_cpu = ProcessCPU();
    }
    double cpu = ThreadCPU();
    display();
    cpu = ThreadCPU() - cpu;
    auto end = Clock::now();
    if (assets_loaded) {
        loaded = end;
        loaded_cpu = ProcessCPU();
    }
    double ms = std::chrono::duration<double, std::milli>(end - start).count();
    double at = std::chrono::duration<double, std::milli>(start - first_call).count();
    frames.push_back({at, ms, cpu * 1000, Progress() == before ? "" : ItemName(old_shader, old_texture)});
}

int Report()
{
    double total = std::chrono::duration<double, std::milli>(loaded - first_call).count();

    std::vector<double> drawing;
    std::vector<Frame> items;
    double longest = 0, drawing_cpu = 0, items_cpu = 0;
    for (const Frame& f : frames) {
        longest = std::max(longest, f.ms);
        if (f.item.empty()) {
            drawing.push_back(f.ms);
            drawing_cpu += f.cpu_ms;
        } else {
            items.push_back(f);
            items_cpu += f.cpu_ms;
        }
    }
    std::sort(drawing.begin(), drawing.end());
    double median = drawing.empty() ? 0 : drawing[drawing.size() / 2];
    std::sort(items.begin(), items.end(), [](const Frame& a, const Frame& b) { return a.ms > b.ms; });
    double items_total = 0;
    for (const Frame& f : items) items_total += f.ms;

    fprintf(stderr, "total loading phase: %.1f ms (target <= 1200)\n", total);
    fprintf(stderr, "display calls: %zu, longest %.1f ms (target < 250); drawing frames: median %.2f ms\n",
            frames.size(), longest, median);
    double inside = 0;
    for (const Frame& f : frames) inside += f.ms;
    fprintf(stderr, "inside display calls: %.1f ms; between them (event loop, timer, logic): %.1f ms\n", inside,
            total - inside);
    fprintf(stderr, "loading frames: %zu, %.1f ms in all; longest:\n", items.size(), items_total);
    size_t listed = getenv("RES_LOADING_ALL") ? items.size() : 10;
    for (size_t i = 0; i < items.size() && i < listed; i++)
        fprintf(stderr, "  %7.1f ms (item alone ~%.1f ms, main thread CPU %.1f ms)  %s\n", items[i].ms,
                items[i].ms - median, items[i].cpu_ms, items[i].item.c_str());
    // Work: a cycle's first display call to the end of its loading frame.
    std::vector<double> work, cycle;
    for (size_t i = 0; i + 9 < frames.size(); i += 10) {
        work.push_back(frames[i + 9].start_ms + frames[i + 9].ms - frames[i].start_ms);
        if (i + 10 < frames.size()) cycle.push_back(frames[i + 10].start_ms - frames[i].start_ms);
    }
    int ticks[4] = {0, 0, 0, 0};  // cycles of about one tick, two, three, more
    for (double c : cycle) ticks[std::min(3, std::max(0, (int)(c / 16.0 + 0.5) - 1))]++;
    std::sort(work.begin(), work.end());
    std::sort(cycle.begin(), cycle.end());
    if (!cycle.empty())
        fprintf(stderr,
                "cycles (9 drawing frames + 1 loading frame): work median %.1f ms; length median %.1f ms; "
                "%d of one tick, %d of two, %d of three, %d longer\n",
                work[work.size() / 2], cycle[cycle.size() / 2], ticks[0], ticks[1], ticks[2], ticks[3]);
    fprintf(stderr, "CPU: main thread %.1f ms in drawing frames, %.1f ms in loading frames; process %.1f ms\n",
            drawing_cpu, items_cpu, (loaded_cpu - first_call_cpu) * 1000);
    return 0;
}

// Runs inside the show's start-up, as the frame loop would.
int LoadingPhase()
{
    glutDisplayFunc(TimedDisplay);
    while (!assets_loaded) glutMainLoopEvent();
    return Report();
}

}  // namespace

int main(int argc, char** argv)
{
    const char* dir = getenv("BENCH_DIR") ? getenv("BENCH_DIR") : VORNAK_SOURCE_DIR;
    if (chdir(dir) != 0) {
        perror("bench_res_loading: chdir");
        return 1;
    }
    // The engine's log goes to a file: the report below is what matters.
    if (!freopen("/tmp/bench_res_loading.log", "w", stdout)) return 1;
    return StartShow(argc, argv, LoadingPhase);
}
