// The whole show, played by the real program in real time on its own
// virtual display with the dummy audio driver: a screenshot in the middle of
// every scene, each showing a picture (not one flat colour) that differs
// from the scenes before and after it, and a key press at the end that quits
// with status 0. It takes as long as the soundtrack, about five and a half
// minutes.
// test-labels: long
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include "tests/support/process.h"

namespace {

using Clock = std::chrono::steady_clock;

// The middle of each scene, in music milliseconds (the last runs from
// 300000 ms to the soundtrack's end, about 320000 ms).
const int kSceneMiddle[7] = {55922, 130322, 166400, 186368, 226368, 282000, 310000};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// Follows the music clock through the parameter driver's log: every note on
// the accent track prints a line ending "(millis: N) -> noteon: K", at least
// once per bar in every scene. The clock is the last such time plus the wall
// time since its line came in.
struct MusicClock {
    explicit MusicClock(ChildProcess* child) : show(child) {}
    ChildProcess* show;
    size_t seen = 0;
    int last_ms = -1;
    Clock::time_point last_at = Clock::now();

    // Reads what the show has written so far; false once it has ended.
    bool Update()
    {
        WaitForOutput(show, "\x01 never printed", 0.05);  // reads what has come in
        bool running = show->out_fd >= 0;
        for (;;) {
            size_t at = show->out.find("(millis: ", seen);
            if (at == std::string::npos) break;
            size_t end = show->out.find(')', at);
            if (end == std::string::npos) break;
            last_ms = atoi(show->out.c_str() + at + 9);
            last_at = Clock::now();
            seen = end;
        }
        return running;
    }
    double Now() const
    {
        return last_ms + std::chrono::duration<double, std::milli>(Clock::now() - last_at).count();
    }
};

bool Shoot(const std::string& path, Picture* picture)
{
    std::string command = std::string(VORNAK_BINARY_DIR "/tools/screenshot 'VORNAK window' '") + path + "'";
    if (RunShell(command) != 0) return false;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &picture->width, &picture->height, &channels, 3);
    if (!data) return false;
    picture->rgb.assign(data, data + (size_t)picture->width * picture->height * 3);
    stbi_image_free(data);
    return true;
}

// Standard deviation of the grey levels: near 0 for a flat colour.
double Spread(const Picture& p)
{
    double sum = 0, squares = 0;
    size_t n = p.rgb.size() / 3;
    for (size_t i = 0; i < n; i++) {
        double v = (p.rgb[i * 3] + p.rgb[i * 3 + 1] + p.rgb[i * 3 + 2]) / 3.0;
        sum += v;
        squares += v * v;
    }
    double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// Mean absolute difference per channel, 0..255.
double Difference(const Picture& a, const Picture& b)
{
    if (a.width != b.width || a.height != b.height) return 255.0;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); i++) sum += std::abs(a.rgb[i] - b.rgb[i]);
    return sum / a.rgb.size();
}

TEST(Show, PlaysEveryScene)
{
    ChildProcess show;
    ASSERT_TRUE(StartChild(&show, {VORNAK_BINARY_DIR "/vornak"}, VORNAK_SOURCE_DIR));
    ASSERT_TRUE(WaitForOutput(&show, "StartMainLoop()\n", 60)) << show.out << show.err;
    // The music starts when loading is done; the accent's first note is
    // logged at once.
    ASSERT_TRUE(WaitForOutput(&show, "-> noteon:", 60)) << show.out << show.err;

    MusicClock music(&show);
    std::string dir = std::string(VORNAK_BINARY_DIR) + "/show_long";
    ASSERT_EQ(RunShell("mkdir -p '" + dir + "'"), 0);
    Picture pictures[7];
    for (int scene = 0; scene < 7; scene++) {
        // Wall time is bounded too: the soundtrack cannot run slower than
        // real time by much, so 60 s past the expected moment means the
        // clock is lost.
        auto give_up = Clock::now() + std::chrono::seconds(60 + kSceneMiddle[scene] / 1000);
        while (true) {
            ASSERT_TRUE(music.Update()) << "the show ended early:\n" << show.out << show.err;
            if (music.last_ms >= 0 && music.Now() >= kSceneMiddle[scene]) break;
            ASSERT_LT(Clock::now(), give_up) << "music clock stuck at " << music.last_ms << " ms";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::string path = dir + "/scene" + std::to_string(scene + 1) + ".png";
        ASSERT_TRUE(Shoot(path, &pictures[scene])) << path;
        EXPECT_GT(Spread(pictures[scene]), 6.0) << "scene " << scene + 1 << " is one flat colour: " << path;
        if (scene > 0) {
            EXPECT_GT(Difference(pictures[scene], pictures[scene - 1]), 6.0)
                << "scenes " << scene << " and " << scene + 1 << " look alike: " << path;
        }
    }

    ASSERT_EQ(RunShell("xdotool search --sync --name '^VORNAK window$' windowfocus --sync >/dev/null 2>&1"
                       " && xdotool key q"),
              0);
    ASSERT_TRUE(WaitForExit(&show, 30)) << "the show did not end on a key press";
    EXPECT_EQ(show.status, 0) << show.err;
}

}  // namespace
