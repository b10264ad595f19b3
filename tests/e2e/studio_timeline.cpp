// The studio's timeline strip on the real program under Xvfb, with the
// mouse and keys of xdotool: clicks and drags land at the pointer's time
// within one pixel's worth, scrubbing while paused draws the frame at each
// time, the wheel zooms around the pointer, Shift+drag loops a range from B
// back to A, a jump out of a looped scene lands where it was asked, the
// bookmarks go to their file and come back, and the strip is never in the
// saved picture.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

const std::string kVornak = VORNAK_BINARY_DIR "/vornak";
const int W = 640, H = 360;
// A row of the strip (its ruler), counted from the window's top.
const int STRIP_Y = H - 10;

// A show folder of its own, for the bookmarks file: data linked, the
// folder data/ itself real.
std::string MakeShowFolder()
{
    char tmpl[] = "/tmp/vornak-strip-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path source = VORNAK_SOURCE_DIR;
    fs::create_directories(dir / "data");
    for (const char* d : {"data/shaders", "data/gfx", "data/music", "data/models", "data/video"})
        fs::create_directory_symlink(source / d, dir / d);
    for (const char* d : {"vellumar_shaders", "vellumar_fonts"}) fs::create_directory_symlink(source / d, dir / d);
    return dir;
}

struct Studio {
    ChildProcess run;
    size_t seen = 0;
    std::string window;

    std::string Next(const std::string& prefix, double seconds = 60)
    {
        return NextLineStartingWith(&run, &seen, prefix, seconds);
    }
    void Do(const std::string& xdotool)
    {
        ASSERT_EQ(RunShell("xdotool " + xdotool), 0) << xdotool;
    }
    void MoveTo(int x, int y = STRIP_Y) { Do("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y)); }
    // No line in the next while: the studio did nothing.
    bool Quiet(double seconds)
    {
        ReadOutputFor(&run, seconds);
        return run.out.find("studio: ", seen) == std::string::npos;
    }
};

double SecondsIn(const std::string& line, const char* format)
{
    double t = -1;
    sscanf(line.c_str(), format, &t);
    return t;
}

double At(const std::string& line)
{
    return SecondsIn(line, "studio: at %lf");
}

bool Start(Studio* s, const std::string& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {kVornak, "--studio", "--no-audio"};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!StartChild(&s->run, argv, dir)) return false;
    if (s->Next("studio: at ").empty()) return false;
    std::string id;
    FILE* pipe = popen("xdotool search --sync --name '^VORNAK window$' 2>/dev/null | head -n1", "r");
    char buf[64] = "";
    if (pipe && fgets(buf, sizeof buf, pipe)) id = buf;
    if (pipe) pclose(pipe);
    while (!id.empty() && (id.back() == '\n')) id.pop_back();
    s->window = id;
    return !id.empty() && RunShell("xdotool windowfocus --sync " + id + " >/dev/null 2>&1") == 0;
}

// The whole show across 640 pixels: a pixel is about half a second. The
// show's end is read from the strip itself: x = W is its end.
double ShowEnd(Studio* s)
{
    s->MoveTo(W - 1);
    s->Do("click 1");
    double end = At(s->Next("studio: at "));
    return end * W / (W - 1);
}

TEST(StudioTimeline, ClicksDragsWheelLoopsAndBookmarks)
{
    const std::string dir = MakeShowFolder();
    Studio s;
    ASSERT_TRUE(Start(&s, dir, {"--from", "100"})) << s.run.out << s.run.err;
    double end = ShowEnd(&s);
    EXPECT_GT(end, 320.0);
    EXPECT_LT(end, 323.0);
    double pixel = end / W;

    // A click while playing jumps there, within one pixel's worth.
    for (int x : {400, 37, 560}) {
        s.MoveTo(x);
        s.Do("click 1");
        EXPECT_NEAR(At(s.Next("studio: at ")), x * pixel, pixel) << x;
    }
    // A drag while playing jumps once, on release, to where it ended.
    s.MoveTo(100);
    s.Do("mousedown 1");
    s.MoveTo(150);
    s.MoveTo(200);
    EXPECT_TRUE(s.Quiet(0.5));
    s.Do("mouseup 1");
    EXPECT_NEAR(At(s.Next("studio: at ")), 200 * pixel, pixel);
    EXPECT_TRUE(s.Quiet(0.5));

    // Paused, a drag draws the frame at every place it passes; each saved
    // picture is named by the music time of the frame on screen.
    s.Do("key space");
    ASSERT_FALSE(s.Next("studio: paused at ").empty());
    s.MoveTo(300);
    s.Do("mousedown 1");
    EXPECT_NEAR(At(s.Next("studio: at ")), 300 * pixel, pixel);
    std::vector<std::string> saved;
    for (int x : {320, 420, 520}) {
        s.MoveTo(x);
        double t = At(s.Next("studio: at "));
        EXPECT_NEAR(t, x * pixel, pixel) << x;
        s.Do("key s");
        std::string line = s.Next("studio: saved ");
        EXPECT_NEAR(SecondsIn(line, "studio: saved out/studio-%lf"), t, 0.0005) << line;
        saved.push_back(dir + "/" + line.substr(strlen("studio: saved ")));
    }
    s.Do("mouseup 1");
    ASSERT_EQ(saved.size(), 3u);
    // The three frames are pictures, and different ones.
    std::vector<std::vector<unsigned char>> pictures;
    for (const std::string& path : saved) {
        int w = 0, h = 0, n = 0;
        unsigned char* p = stbi_load(path.c_str(), &w, &h, &n, 3);
        ASSERT_NE(p, nullptr) << path;
        pictures.emplace_back(p, p + (size_t)w * h * 3);
        stbi_image_free(p);
        long lit = 0;
        for (unsigned char c : pictures.back()) lit += c > 40;
        EXPECT_GT(lit, 1000) << path << " is black";
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);

    // The strip is never in the saved picture: with the overlay hidden, the
    // window above the strip is the saved picture and the strip's rows are not.
    s.Do("key h key s");
    std::string held = s.Next("studio: saved ");
    const std::string shot = dir + "/shot.png";
    ASSERT_EQ(RunShell(std::string(VORNAK_BINARY_DIR) + "/tools/screenshot 'VORNAK window' " + shot + " >/dev/null"), 0);
    int sw = 0, sh = 0, pw = 0, ph = 0, n = 0;
    unsigned char* screen = stbi_load(shot.c_str(), &sw, &sh, &n, 3);
    unsigned char* picture = stbi_load((dir + "/" + held.substr(strlen("studio: saved "))).c_str(), &pw, &ph, &n, 3);
    ASSERT_TRUE(screen && picture) << held;
    ASSERT_EQ(pw, W);
    // The screenshot may lose the window's first row and column to the
    // screen's edge: compare aligned at the window's far corner.
    int dx = pw - sw, dy = ph - sh;
    ASSERT_TRUE(dx >= 0 && dy >= 0 && dx <= 1 && dy <= 1) << sw << "x" << sh;
    long above = 0, strip = 0;
    for (int y = 0; y < sh; y++)
        for (int x = 0; x < sw; x++)
            for (int c = 0; c < 3; c++) {
                bool differs = screen[((size_t)y * sw + x) * 3 + c] != picture[((size_t)(y + dy) * pw + x + dx) * 3 + c];
                (y + dy < H - 90 ? above : strip) += differs;
            }
    stbi_image_free(screen);
    stbi_image_free(picture);
    EXPECT_EQ(above, 0);
    EXPECT_GT(strip, 10000) << "the strip is missing from the window";
    s.Do("key h");

    // The wheel zooms around the pointer: the time under it stays.
    s.MoveTo(320);
    s.Do("click 1");
    double under = At(s.Next("studio: at "));
    s.Do("click 4 click 4 click 4 click 4 click 4 click 4");
    s.Do("click 1");
    EXPECT_NEAR(At(s.Next("studio: at ")), under, pixel);
    // Closer now: a step of 40 pixels is less than 40 pixels' worth of the whole show.
    s.MoveTo(360);
    s.Do("click 1");
    double step = At(s.Next("studio: at ")) - under;
    EXPECT_GT(step, 0.0);
    EXPECT_LT(step, 40 * pixel / 3);
    s.Do("click 5 click 5 click 5 click 5 click 5 click 5 click 5 click 5");

    // Shift+drag loops a range: playing, B goes back to A. In the eye scene,
    // whose paused landings are exact after a short pre-roll (a play waits
    // for it).
    s.MoveTo(380);
    s.Do("click 1");
    double a_time = At(s.Next("studio: at "));
    s.Do("keydown shift");
    s.Do("mousedown 1");
    s.MoveTo(384);
    s.MoveTo(386);
    s.Do("mouseup 1");
    s.Do("keyup shift");
    std::string loop = s.Next("studio: loop ");
    double a = -1, b = -1;
    sscanf(loop.c_str(), "studio: loop %lf-%lf s", &a, &b);
    EXPECT_NEAR(a, a_time, pixel) << loop;
    EXPECT_NEAR(b, 386 * pixel, pixel) << loop;
    s.MoveTo(381);
    s.Do("click 1");
    ASSERT_FALSE(s.Next("studio: at ").empty());
    s.Do("key space");
    ASSERT_FALSE(s.Next("studio: playing at ").empty());
    // Within about b - a seconds of play the clock reaches B and goes back.
    // Both lines print to the millisecond and a jump lands on the first sample
    // at or after its time, so the two may differ by one printed millisecond.
    std::string wrapped = s.Next("studio: at ", b - a + 20.0);
    EXPECT_NEAR(At(wrapped), a, 0.0011) << wrapped;
    s.Do("key l");
    EXPECT_EQ(s.Next("studio: loop"), "studio: loop off");

    // A scene loop follows a jump out of its scene, which lands where asked.
    s.Do("key 1");
    EXPECT_EQ(At(s.Next("studio: at ")), 0.0);
    s.Do("keydown shift click 1 keyup shift");   // a Shift+click drops the range
    EXPECT_EQ(s.Next("studio: loop range cleared"), "studio: loop range cleared");
    s.Do("key l");
    EXPECT_EQ(s.Next("studio: loop"), "studio: loop scene 1");
    s.Do("key Next");
    std::string next = s.Next("studio: at ");
    EXPECT_EQ(next, "studio: at 111.844 s, scene 2");
    s.Do("key Next");
    EXPECT_EQ(s.Next("studio: at "), "studio: at 148.800 s, scene 3");
    EXPECT_TRUE(s.Quiet(1.0)) << "the loop threw the show back";
    s.Do("key l");
    EXPECT_EQ(s.Next("studio: loop"), "studio: loop off");

    // The ends: a jump past either says it was clamped.
    s.Do("key Home key Left");
    EXPECT_EQ(s.Next("studio: at "), "studio: at 0.000 s, scene 1");
    EXPECT_EQ(s.Next("studio: at "), "studio: at 0.000 s, scene 1 (the start)");
    s.Do("key 7 key Up");
    EXPECT_EQ(At(s.Next("studio: at ")), 300.0);
    std::string last = s.Next("studio: at ");
    EXPECT_NEAR(At(last), end, 0.0015);
    EXPECT_NE(last.find("(the end)"), std::string::npos) << last;

    // Bookmarks: M adds to the file, [ and ] come back to them, the maker's
    // own edit is read again (its broken line named).
    s.Do("key 5");
    ASSERT_FALSE(s.Next("studio: at ").empty());
    s.Do("key space");
    double mark = SecondsIn(s.Next("studio: paused at "), "studio: paused at %lf");
    s.Do("key m");
    std::string added = s.Next("studio: bookmark ");
    EXPECT_NEAR(SecondsIn(added, "studio: bookmark %lf"), mark, 0.0015) << added;
    s.Do("key Home key bracketright");
    ASSERT_FALSE(s.Next("studio: at ").empty());
    EXPECT_NEAR(At(s.Next("studio: at ")), mark, 0.0015);
    {
        std::ofstream out(dir + "/data/bookmarks.txt", std::ios::app);
        out << "oops\n250 red\n";
    }
    EXPECT_EQ(s.Next("studio: data/bookmarks.txt"), "studio: data/bookmarks.txt: line 2: expected a time in seconds, not 'oops'");
    EXPECT_EQ(s.Next("studio: data/bookmarks.txt"), "studio: data/bookmarks.txt: 2 bookmarks");
    s.Do("key bracketright");
    EXPECT_EQ(s.Next("studio: at "), "studio: at 250.000 s, scene 5 (red)");
    s.Do("key bracketleft");
    EXPECT_NEAR(At(s.Next("studio: at ")), mark, 0.0015);

    s.Do("key q");
    ASSERT_TRUE(WaitForExit(&s.run, 30));
    EXPECT_EQ(s.run.status, 0) << s.run.err;
    std::ifstream in(dir + "/data/bookmarks.txt");
    std::string first;
    std::getline(in, first);
    EXPECT_NEAR(atof(first.c_str()), mark, 0.0015) << first;
    fs::remove_all(dir);
}

}  // namespace
