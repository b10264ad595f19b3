// Exact landings: how close a jump's frame is to the audience's, and what
// its pre-roll costs, scene by scene.
//
// The audience's frames come from the straight run drawn here as
// vornak-capture draws it from 0 (the capture's own frame driver on the
// virtual clock, 60 fps, 640 x 360 by default): the pictures at three
// moments of each scene. Then, for each moment, a jump there with its whole
// pre-roll (JumpToSample, PreRollStep) and the frame drawn after it, read
// back and compared: PSNR against the straight run's picture (inf: byte for
// byte the same), the pre-roll's frames and time. The moments are visited
// twice: cold (the lead mask and cop scene pre-roll from the show's start)
// and warm (from the checkpoints the first pass kept).
//
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench_jump_exact [WIDTHxHEIGHT]
#include <GL/glew.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "capture/driver.h"
#include "capture/target.h"
#include "engine/render/framebuffers.h"
#include "engine/show/frameloop.h"
#include "engine/show/jump.h"
#include "engine/show/playlist.h"
#include "engine/show/startup.h"

namespace {

FILE* report = nullptr;
int width = 640, height = 360;

// Three moments of each scene on the 60 fps grid, as frame numbers.
const long kMoments[7][3] = {
    {120, 3600, 6600},       // lead mask: 2, 60, 110 s
    {6780, 8100, 8910},      // cop: 113, 135, 148.5 s
    {9003, 9981, 11037},     // video: 150.05, 166.35, 183.95 s
    {11070, 11160, 11322},   // long: 184.5, 186, 188.7 s
    {11328, 12000, 15834},   // eye: 188.8 (before its first clear), 200, 263.9 s
    {15846, 17100, 17994},   // red circle: 264.1, 285, 299.9 s
    {18006, 18300, 18660},   // logo: 300.1, 305, 311 s
};

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::vector<uint8_t> picture;   // the last finished picture read back
void ReadPicture()
{
    picture.resize((size_t)width * height * 4);
    ReadCaptureTarget(picture.data());
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); i += 4, n += 3)
        for (int c = 0; c < 3; c++) sum += ((double)a[i + c] - b[i + c]) * ((double)a[i + c] - b[i + c]);
    if (sum == 0.0) return INFINITY;
    return 10.0 * std::log10(255.0 * 255.0 / (sum / (double)n));
}

int Run()
{
    std::string error;
    if (!CreateCaptureTarget(width, height, &error)) {
        fprintf(report, "%s\n", error.c_str());
        return 1;
    }
    reshape(width, height);
    if (!UseVirtualMusicClock(0, 60)) return 1;
    RunLoadingPhase();

    // The straight run, pictures at the moments.
    std::map<long, std::vector<uint8_t>> straight;
    long last = 0;
    for (const auto& scene : kMoments)
        for (long n : scene) last = std::max(last, n);
    double start = NowMs();
    for (long k = 0; k <= last; k++) {
        bool wanted = false;
        for (const auto& scene : kMoments)
            for (long n : scene) wanted = wanted || n == k;
        frame_complete = wanted ? ReadPicture : nullptr;
        RunFrame(k);
        if (wanted) straight[k] = picture;
    }
    frame_complete = nullptr;
    fprintf(report, "straight run: %ld frames at %dx%d in %.1f s\n", last + 1, width, height, (NowMs() - start) / 1000.0);

    // The jumps. The virtual clock stays where it is: the landing's frame
    // reads the sample the jump put the soundtrack at.
    for (const char* pass : {"cold", "warm"}) {
        fprintf(report, "\n%s: scene  moment      PSNR      pre-roll frames  ms\n", pass);
        for (int s = 0; s < 7; s++) {
            std::vector<double> times;
            for (long n : kMoments[s]) {
                JumpToSample(GridFrameSample(n));
                double begin = NowMs();
                PreRollStep(0.0);
                double took = NowMs() - begin;
                times.push_back(took);
                frame_complete = ReadPicture;
                display();
                frame_complete = nullptr;
                double psnr = Psnr(picture, straight[n]);
                fprintf(report, "%s: %d     %8.3f s  %8s  %6ld  %9.1f\n", pass, s + 1, n / 60.0,
                        std::isinf(psnr) ? "inf" : std::to_string(psnr).substr(0, 6).c_str(), PreRollFramesTotal(),
                        took);
            }
            std::sort(times.begin(), times.end());
            fprintf(report, "%s: scene %d pre-roll: median %.1f ms, worst %.1f ms\n", pass, s + 1, times[1], times[2]);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        fprintf(stderr, "usage: bench_jump_exact [WIDTHxHEIGHT]\n");
        return 2;
    }
    if (chdir(VORNAK_SOURCE_DIR) != 0) return 1;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    report = fdopen(dup(STDOUT_FILENO), "w");
    if (!report || !freopen("/dev/null", "w", stdout)) return 1;
    UseVirtualVideoClock();
    char* args[] = {argv[0], nullptr};
    int status = StartShow(1, args, Run);
    fflush(report);
    return status;
}
