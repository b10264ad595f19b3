// The whole show, all seven scenes to the end, in a build that checks GL
// errors after every frame (VORNAK_GL_CHECKS; scripts/test runs it in the
// ASan+UBSan build): it plays with no sanitizer report and no GL error; a
// storm of 25 window size changes through the X server in each of scenes 1,
// 3, 5 and 7 (100 in all) does not crash it; after the last scene a key ends
// the run with status 0. Takes the show's length, about 5.5 minutes.
//
// Resident memory is sampled before and after each storm and printed. In a
// build without AddressSanitizer the test also holds it to at most 5 MB of
// growth per storm; under the sanitizer, freed blocks wait in its quarantine
// (256 MB) before they go back, so the figure swings by tens of MB either
// way and says nothing about the program.
// test-labels: long soak
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace {

struct Size {
    int width, height;
};

// One storm: every size differs from the one before it (an unchanged size
// gives no event), and the last brings the window back to the show's own
// 640 x 360, where memory is compared. Tiny, odd, wider than the screen
// quad covers (4 : 1), portrait, and larger than the virtual screen.
const Size kStorm[] = {
    {1280, 720}, {320, 180},  {1, 1},     {1920, 1080}, {641, 361},  {200, 700},  {1279, 719},
    {960, 540},  {2, 3},      {1200, 300}, {333, 777},  {800, 600},  {1024, 768}, {17, 9},
    {640, 480},  {1600, 900}, {100, 100}, {1366, 768},  {480, 270},  {720, 1280}, {57, 31},
    {1152, 648}, {256, 256},  {853, 480}, {640, 360},
};
// Time left to draw after each change, in turn: none (the next change comes
// at once), a few frames, many frames.
const double kPauses[] = {0.0, 0.1, 0.4};

struct Storm {
    int scene;
    float start_ms;  // music time of the sample before the storm
};
// Well inside each scene (1: 0-111.8 s, 3: 148.8-184 s, 5: 188.7-264 s,
// 7: from 300 s on), a few seconds after the video starts in scene 3, and in
// scene 7 after the logo's fly-in has reached the front (about 3.8 s in),
// where its third copy and the hex pass's effect draw for the first time:
// what those first draws allocate is not the storm's.
const Storm kStorms[] = {{1, 40000.0f}, {3, 156000.0f}, {5, 205000.0f}, {7, 307000.0f}};
// The music ends at 321.5 s; the logo stays on screen until a key.
const float kKeyAtMs = 328000.0f;
const double kMaxGrowthKb = 5 * 1024;

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The music clock as the show logs it: the parameter driver's lines carry
// "(millis: N)"; between two of them the clock runs with the wall clock.
struct MusicClock {
    size_t scanned = 0;
    double millis = -1;
    double seen_at = 0;

    double Read(const std::string& out)
    {
        const std::string key = "(millis: ";
        for (size_t at; (at = out.find(key, scanned)) != std::string::npos;) {
            size_t end = out.find(')', at);
            if (end == std::string::npos) break;
            millis = std::stod(out.substr(at + key.size(), end - at - key.size()));
            seen_at = Now();
            scanned = end;
        }
        return millis < 0 ? -1 : millis + (Now() - seen_at) * 1000;
    }
};

// Reads the show's output until the music clock reaches ms.
bool WaitForMusic(ChildProcess* show, MusicClock* clock, double ms, double timeout)
{
    double end = Now() + timeout;
    while (clock->Read(show->out) < ms) {
        if (Now() > end || show->out_fd < 0) return false;
        ReadOutputFor(show, 0.05);
    }
    return true;
}

// The scene of the last frame drawn, from the check build's scene lines.
int LastScene(const std::string& err)
{
    const std::string key = "gl check: scene ";
    size_t at = err.rfind(key);
    return at == std::string::npos ? -1 : std::atoi(err.c_str() + at + key.size());
}

std::vector<int> ScenesDrawn(const std::string& err)
{
    std::vector<int> scenes;
    for (const std::string& line : LinesStartingWith(err, "gl check: scene "))
        scenes.push_back(std::atoi(line.c_str() + 16));
    return scenes;
}

// The median of eleven samples over a second, so that one frame's passing
// allocations do not count.
long SettledResidentKb(ChildProcess* show)
{
    std::vector<long> samples;
    for (int i = 0; i < 11; i++) {
        samples.push_back(ResidentKb(show->pid));
        ReadOutputFor(show, 0.1);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

std::string ShellOutput(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, pipe)) text += buf;
        pclose(pipe);
    }
    return text;
}

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// Sets the window's size through the X server and waits until the show has
// handled it: the reshape line for that size.
bool Resize(ChildProcess* show, const std::string& window, Size size)
{
    const std::string line = "reshape event: ";
    size_t before = CountOf(show->out, line);
    char command[160];
    snprintf(command, sizeof command, "xdotool windowsize %s %d %d", window.c_str(), size.width, size.height);
    if (RunShell(command) != 0) return false;
    char expected[64];
    snprintf(expected, sizeof expected, "%s%dx%d\n", line.c_str(), size.width, size.height);
    double end = Now() + 30;
    while (CountOf(show->out, line) == before) {
        if (Now() > end || show->out_fd < 0) return false;
        ReadOutputFor(show, 0.02);
    }
    return CountOf(show->out, line) == before + 1 && show->out.rfind(line) == show->out.rfind(expected);
}

TEST(Soak, TheWholeShowWithResizeStormsUnderTheChecks)
{
#ifndef VORNAK_GL_CHECKS
    GTEST_SKIP() << "needs a build configured with -DVORNAK_GL_CHECKS=ON";
#endif
    ChildProcess show;
    ASSERT_TRUE(StartChild(&show, {VORNAK_BINARY_DIR "/vornak"}, VORNAK_SOURCE_DIR, {"SDL_AUDIODRIVER=dummy"}));
    MusicClock clock;
    ASSERT_TRUE(WaitForMusic(&show, &clock, 0, 300)) << show.out << show.err;
    std::string window = ShellOutput("xdotool search --sync --name '^VORNAK window$'");
    window.erase(window.find_last_not_of(" \n") + 1);
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(window.find('\n'), std::string::npos) << "more than one window: " << window;

    int resizes = 0;
    for (const Storm& storm : kStorms) {
        SCOPED_TRACE("storm in scene " + std::to_string(storm.scene));
        ASSERT_TRUE(WaitForMusic(&show, &clock, storm.start_ms, 400)) << show.err;
        ASSERT_EQ(LastScene(show.err), storm.scene);
        long before = SettledResidentKb(&show);
        double started = clock.Read(show.out);

        int i = 0;
        for (Size size : kStorm) {
            ASSERT_TRUE(Resize(&show, window, size)) << size.width << "x" << size.height << "\n" << show.err;
            resizes++;
            ReadOutputFor(&show, kPauses[i++ % 3]);
        }
        ReadOutputFor(&show, 3.0);  // the targets are new; let the frames settle
        long after = SettledResidentKb(&show);
        double ended = clock.Read(show.out);
        EXPECT_EQ(LastScene(show.err), storm.scene) << "the storm ran past its scene";
        printf("scene %d: %zu resizes from %.1f s to %.1f s; resident %ld kB before, %ld kB after, growth %+ld kB\n",
               storm.scene, std::size(kStorm), started / 1000, ended / 1000, before, after, after - before);
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_LE(after - before, kMaxGrowthKb) << "resident memory grew over the storm in scene " << storm.scene;
#endif
    }
    EXPECT_EQ(resizes, 100);

    ASSERT_TRUE(WaitForMusic(&show, &clock, kKeyAtMs, 120));
    EXPECT_EQ(LastScene(show.err), 7);
    ASSERT_EQ(RunShell("xdotool windowfocus --sync " + window + " key q"), 0);
    ASSERT_TRUE(WaitForExit(&show, 60)) << "the show did not end on a key press";
    EXPECT_EQ(show.status, 0) << show.err;
    ASSERT_GE(show.out.size(), 34u);
    EXPECT_EQ(show.out.substr(show.out.size() - 34), "--- VORNAK ENGINE: time to quit()\n");

    // Every scene drew, in order, and nothing was reported.
    EXPECT_EQ(ScenesDrawn(show.err), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7})) << show.err;
    EXPECT_EQ(show.err.find("gl check: GL error"), std::string::npos) << show.err;
    EXPECT_EQ(show.err.find("Sanitizer"), std::string::npos) << show.err;
    EXPECT_EQ(show.err.find("runtime error"), std::string::npos) << show.err;
    EXPECT_EQ(CountOf(show.out, "\tInitFBO() status: GL_FRAMEBUFFER_COMPLETE"), 3 * CountOf(show.out, "reshape event: "));
}

}  // namespace
