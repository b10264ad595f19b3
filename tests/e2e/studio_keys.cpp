// The real vornak program with options: bad command lines end before any
// window opens; --from starts the show later; the studio mode follows its
// keys (read back from its "studio:" lines), shows on screen the picture it
// saves, and reloads a shader when its file changes.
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

TEST(StudioOptions, BadCommandLinesEndWithOneLineAndStatus2BeforeAnyWindow)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},          {"--from"},          {"--from", "abc"},   {"--from", "12s"},
        {"--from", "-1"},     {"--from", "322.5"}, {"--from", "1e400"}, {"--from=nan"},
        {"--studio", "extra"}, {"-x"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {kVornak};
        argv.insert(argv.end(), args.begin(), args.end());
        SCOPED_TRACE(argv.back());
        ChildProcess run;
        // No display: a window would fail differently, with another status.
        ASSERT_TRUE(StartChild(&run, argv, VORNAK_SOURCE_DIR, {"DISPLAY=:9999"}));
        ASSERT_TRUE(WaitForExit(&run, 30));
        ExpectOneLineRefusal(run, 2);
    }
}

TEST(StudioOptions, HelpListsTheOptionsAndTheKeys)
{
    ChildProcess run;
    ASSERT_TRUE(StartChild(&run, {kVornak, "--help"}, VORNAK_SOURCE_DIR, {"DISPLAY=:9999"}));
    ASSERT_TRUE(WaitForExit(&run, 30));
    EXPECT_EQ(run.status, 0);
    for (const char* text : {"--from SECONDS", "--studio", "--help", "Space", "Left / Right", "Down / Up",
                             "Page Up / Down", "Home", ", / .", "L ", "H ", "S ", "R ", "Q, Escape"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

// A show folder of its own: the shaders copied (the test edits one), the
// rest of the data linked.
std::string MakeShowFolder()
{
    char tmpl[] = "/tmp/vornak-studio-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path source = VORNAK_SOURCE_DIR;
    fs::create_directories(dir / "data");
    fs::copy(source / "data/shaders", dir / "data/shaders");
    for (const char* d : {"data/gfx", "data/music", "data/models", "data/video"})
        fs::create_directory_symlink(source / d, dir / d);
    for (const char* d : {"vellumar_shaders", "vellumar_fonts"}) fs::create_directory_symlink(source / d, dir / d);
    return dir;
}

struct Studio {
    ChildProcess run;
    size_t seen = 0;   // how much of the output the test has read

    // The next standard output line after the ones read so far that starts
    // with prefix; empty if none comes in time. Lines passed over are done.
    std::string Next(const std::string& prefix, double seconds = 60)
    {
        return NextLineStartingWith(&run, &seen, prefix, seconds);
    }
    void Key(const std::string& keysym)
    {
        ASSERT_EQ(RunShell("xdotool key " + keysym), 0) << keysym;
    }
};

// The seconds and the scene of a line "studio: at S s, scene N".
void ParseAt(const std::string& line, double* seconds, int* scene)
{
    *seconds = -1;
    *scene = -1;
    sscanf(line.c_str(), "studio: at %lf s, scene %d", seconds, scene);
}

void ExpectAt(Studio* s, double seconds, int scene, double tolerance = 0.0005)
{
    std::string line = s->Next("studio: at ");
    double t;
    int n;
    ParseAt(line, &t, &n);
    EXPECT_NEAR(t, seconds, tolerance) << line;
    EXPECT_EQ(n, scene) << line;
}

double PausedAt(Studio* s, const char* word)
{
    std::string line = s->Next(std::string("studio: ") + word + " at ");
    double t = -1;
    sscanf(line.c_str() + strlen("studio: ") + strlen(word), " at %lf s", &t);
    EXPECT_GE(t, 0.0) << line;
    return t;
}

// Pixels of a PNG file as RGB, rows from the top.
std::vector<unsigned char> ReadPng(const std::string& path, int* width, int* height)
{
    int n = 0;
    unsigned char* pixels = stbi_load(path.c_str(), width, height, &n, 3);
    if (!pixels) return {};
    std::vector<unsigned char> rgb(pixels, pixels + (size_t)*width * *height * 3);
    stbi_image_free(pixels);
    return rgb;
}

TEST(Studio, KeysSeekPauseStepLoopSaveAndReloadAsTheyAreListed)
{
    const std::string dir = MakeShowFolder();
    Studio s;
    ASSERT_TRUE(StartChild(&s.run, {kVornak, "--studio", "--from", "186"}, dir, {"SDL_AUDIODRIVER=dummy"}));
    ExpectAt(&s, 186.0, 4);
    ASSERT_EQ(RunShell("xdotool search --sync --name '^VORNAK window$' windowfocus --sync >/dev/null 2>&1"), 0);

    s.Key("space");
    double paused = PausedAt(&s, "paused");
    EXPECT_GE(paused, 186.0);
    s.Key("Right");
    ExpectAt(&s, paused + 5.0, 5, 0.0015);
    s.Key("period");
    ExpectAt(&s, paused + 5.0 + 1.0 / 60, 5, 0.0015);
    s.Key("comma");
    ExpectAt(&s, paused + 5.0, 5, 0.0015);
    s.Key("Page_Down");
    ExpectAt(&s, 264.0, 6);
    s.Key("Page_Up");
    ExpectAt(&s, 188.737, 5);
    s.Key("Home");
    ExpectAt(&s, 0.0, 1);
    s.Key("Up");
    ExpectAt(&s, 60.0, 1);
    s.Key("Down");
    ExpectAt(&s, 0.0, 1);
    s.Key("Left");
    ExpectAt(&s, 0.0, 1);   // not before the show's start
    s.Key("l");
    EXPECT_EQ(s.Next("studio: loop"), "studio: loop scene 1");
    s.Key("l");
    EXPECT_EQ(s.Next("studio: loop"), "studio: loop off");

    // Other keys do nothing: no line, and the studio goes on.
    s.Key("x");
    s.Key("Return");
    ReadOutputFor(&s.run, 1.0);
    EXPECT_EQ(s.run.out.find("studio: ", s.seen), std::string::npos) << s.run.out.substr(s.seen);

    // With the overlay and the strip hidden, the window shows exactly the
    // saved picture.
    s.Key("h");
    s.Key("t");
    s.Key("s");
    EXPECT_EQ(s.Next("studio: saved"), "studio: saved out/studio-0.000.png");
    const std::string shot = dir + "/shot.png";
    ASSERT_EQ(RunShell(std::string(VORNAK_BINARY_DIR) + "/tools/screenshot 'VORNAK window' " + shot + " >/dev/null"),
              0);
    int sw = 0, sh = 0, pw = 0, ph = 0;
    std::vector<unsigned char> screen = ReadPng(shot, &sw, &sh);
    std::vector<unsigned char> saved = ReadPng(dir + "/out/studio-0.000.png", &pw, &ph);
    ASSERT_EQ(pw, 640);
    ASSERT_EQ(ph, 360);
    ASSERT_FALSE(screen.empty());
    // The screenshot may lose the window's first row and column to the
    // screen's edge: compare what it has, aligned at the window's far corner.
    int dx = pw - sw, dy = ph - sh;
    ASSERT_TRUE(dx >= 0 && dy >= 0 && dx <= 1 && dy <= 1) << sw << "x" << sh;
    long differing = 0, bright = 0;
    for (int y = 0; y < sh; y++)
        for (int x = 0; x < sw; x++)
            for (int c = 0; c < 3; c++) {
                unsigned char a = screen[((size_t)y * sw + x) * 3 + c];
                unsigned char b = saved[((size_t)(y + dy) * pw + x + dx) * 3 + c];
                differing += a != b;
                bright += b > 40;
            }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(bright, 1000) << "the saved picture is not black";

    s.Key("space");
    EXPECT_GE(PausedAt(&s, "playing"), 0.0);

    // A broken shader keeps the old program and says why; the next good save
    // brings the new one.
    const std::string eye = dir + "/data/shaders/eye.fs";
    std::string good;
    {
        std::ifstream in(eye);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    {
        std::ofstream out(eye);
        out << "void main() { gl_FragColor = vec4(1.0) }\n";
    }
    std::string failed = s.Next("studio: reload");
    EXPECT_EQ(failed.rfind("studio: reload failed: data/shaders/eye: ", 0), 0u) << failed;
    {
        std::ofstream out(eye);
        out << good;
    }
    EXPECT_EQ(s.Next("studio: reload"), "studio: reloaded data/shaders/eye");

    s.Key("q");
    ASSERT_TRUE(WaitForExit(&s.run, 30));
    EXPECT_EQ(s.run.status, 0) << s.run.err;
    fs::remove_all(dir);
}

TEST(StudioOptions, FromStartsTheShowThereWithTheAccentsOfThatMoment)
{
    ChildProcess show;
    ASSERT_TRUE(StartChild(&show, {kVornak, "--from", "190"}, VORNAK_SOURCE_DIR, {"SDL_AUDIODRIVER=dummy"}));
    // The driver logs each accent it hands over from now on; the ones before
    // 190 s were caught up with quietly.
    ASSERT_TRUE(WaitForOutput(&show, "-> noteon:", 120)) << show.out << show.err;
    std::vector<std::string> notes;
    for (const std::string& line : LinesStartingWith(show.out, "track #5,"))
        if (line.find("-> noteon:") != std::string::npos) notes.push_back(line);
    ASSERT_FALSE(notes.empty());
    long first = -1;
    sscanf(notes[0].c_str() + notes[0].find("(millis: "), "(millis: %ld)", &first);
    EXPECT_GE(first, 190000) << notes[0];
    EXPECT_LT(first, 196000) << notes[0];
    ASSERT_EQ(RunShell("xdotool search --sync --name '^VORNAK window$' windowfocus --sync >/dev/null 2>&1"
                       " && xdotool key q"),
              0);
    ASSERT_TRUE(WaitForExit(&show, 30));
    EXPECT_EQ(show.status, 0);
}

}  // namespace
