// A storm over the studio mode in the real program's process: start-up and
// loading as the show does them, then 500 random actions - jumps of every
// kind, pauses, frame steps, loops, bookmarks, the overlay and the strip,
// the mouse on the strip, reloads of every kind of file, good and broken -
// with frames in between. No GL error, no sanitizer
// report (the ASan+UBSan build runs it too), and without the sanitizer the
// resident memory after the storm stays within 5 MB of before.
// test-labels: long
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>

#include "engine/render/framebuffers.h"
#include "engine/show/frameloop.h"
#include "engine/show/startup.h"
#include "studio/envelope.h"
#include "studio/studio.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

int gl_errors = 0;
long rss_before = -1, rss_after = -1;
int actions_done = 0;
bool in_storm = false;     // an exit while this is set ends the test as failed
bool storm_ended = false;  // the storm's last line was reached

// Something in the storm that ends the process (an audio error path calls
// exit) must not pass for a finished storm: the exit handler turns it into
// a failure.
void ExitInsideTheStorm()
{
    if (!in_storm) return;
    fprintf(stderr, "storm: the process ended inside the storm, after %d actions\n", actions_done);
    fflush(stderr);
    _exit(1);
}

// A show folder of its own: the files the storm changes are copies, the rest
// links to the production's data.
std::string MakeShowFolder()
{
    char tmpl[] = "/tmp/vornak-storm-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path source = VORNAK_SOURCE_DIR;
    fs::create_directories(dir / "data/gfx");
    fs::create_directories(dir / "data/music");
    fs::copy(source / "data/shaders", dir / "data/shaders");
    for (const auto& entry : fs::directory_iterator(source / "data/gfx"))
        fs::create_symlink(entry.path(), dir / "data/gfx" / entry.path().filename());
    fs::remove(dir / "data/gfx/room2.jpg");
    fs::copy_file(source / "data/gfx/room2.jpg", dir / "data/gfx/room2.jpg");
    fs::create_symlink(source / "data/music/velorinta.mp3", dir / "data/music/velorinta.mp3");
    fs::copy_file(source / "data/music/music.mid", dir / "data/music/music.mid");
    fs::copy_file(source / "data/music/mapping.txt", dir / "data/music/mapping.txt");
    for (const char* d : {"data/models", "data/video", "vellumar_shaders", "vellumar_fonts"})
        fs::create_directory_symlink(source / d, dir / d);
    return dir;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

void Frame()
{
    StudioDisplay();
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
        fprintf(stderr, "storm: GL error 0x%04x\n", e);
        gl_errors++;
    }
}

// Frames for a while, so that a changed file has been quiet long enough to
// be reloaded.
void FramesFor(int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) Frame();
}

struct FileChange {
    std::string path, good, broken;
};

// The mouse on the timeline strip: a click, a drag (with Shift: a loop
// range), a right-button pan or a turn of the wheel.
void Mouse(std::mt19937* rng)
{
    int y = c_Height - 10 - (int)((*rng)() % 60);
    int x = (int)((*rng)() % (unsigned)c_Width), to = (int)((*rng)() % (unsigned)c_Width);
    int kind = (int)((*rng)() % 4);
    if (kind == 3) {
        StudioPointer((*rng)() % 2 ? 3 : 4, GLUT_DOWN, x, y, false);
        return;
    }
    int button = kind == 2 ? GLUT_RIGHT_BUTTON : GLUT_LEFT_BUTTON;
    StudioPointer(button, GLUT_DOWN, x, y, kind == 1);
    StudioMotion((x + to) / 2, y);
    StudioDisplay();
    StudioMotion(to, y);
    StudioPointer(button, GLUT_UP, to, y, kind == 1);
}

void Act(std::mt19937* rng, const std::vector<FileChange>& files)
{
    static const unsigned char keys[] = {' ', ',', '.', 'l', 'h', ' ', ',', '.', 't', 'm', '[', ']', '3', '6'};
    static const int specials[] = {GLUT_KEY_LEFT,    GLUT_KEY_RIGHT,     GLUT_KEY_UP,  GLUT_KEY_DOWN,
                                   GLUT_KEY_PAGE_UP, GLUT_KEY_PAGE_DOWN, GLUT_KEY_HOME};
    int what = (int)((*rng)() % 100);
    if (what < 40) {
        StudioSpecial(specials[(*rng)() % 7], 0, 0);
    } else if (what < 75) {
        StudioKeyboard(keys[(*rng)() % 14], 0, 0);
    } else if (what < 88) {
        Mouse(rng);
    } else if (what < 89) {
        StudioKeyboard('r', 0, 0);   // everything at once: seconds of work
    } else {
        const FileChange& f = files[(*rng)() % files.size()];
        Write(f.path, (*rng)() % 2 ? f.good : f.broken);
        FramesFor(130);
    }
    int frames = 1 + (int)((*rng)() % 2);
    for (int i = 0; i < frames; i++) Frame();
}

std::vector<FileChange> Changes()
{
    std::string shader = Read("data/shaders/eye.fs");
    std::string image = Read("data/gfx/room2.jpg");
    std::string mapping = Read("data/music/mapping.txt");
    std::string midi = Read("data/music/music.mid");
    return {
        {"data/shaders/eye.fs", shader + "\n// saved again\n", "void main() { gl_FragColor = vec4(1.0) }\n"},
        {"data/shaders/copquad.vs", Read("data/shaders/copquad.vs"), "attribute; junk"},
        {"data/gfx/room2.jpg", image, image.substr(0, image.size() / 3)},
        {"data/music/mapping.txt", mapping, "0,accent,trig\n1,flsh,param\n"},
        {"data/music/music.mid", midi, midi.substr(0, midi.size() / 2)},
    };
}

int Storm()
{
    in_storm = true;
    atexit(ExitInsideTheStorm);
    reshape(c_Width, c_Height);
    StudioStart(190000.0f);
    frame_complete = StudioFrameComplete;
    while (!StudioStarted()) Frame();
    std::vector<FileChange> files = Changes();
    std::mt19937 rng(20261216);
    // The first visits of every scene and the first reloads allocate for
    // good (the driver's compiled code, the video's index), and so do the
    // loudness envelope's thread and the first scrub's grain stream; the
    // heap takes a few hundred actions to settle into its working size
    // (longer storms stay within 1 MB of it): warm up first.
    for (int i = 0; i < 200; i++) Act(&rng, files);
    bool was_paused = StudioPaused();
    if (!was_paused) StudioKeyboard(' ', 0, 0);
    StudioPointer(GLUT_LEFT_BUTTON, GLUT_DOWN, c_Width / 2, c_Height - 10, false);
    StudioMotion(c_Width / 3, c_Height - 10);
    Frame();
    StudioPointer(GLUT_LEFT_BUTTON, GLUT_UP, c_Width / 3, c_Height - 10, false);
    if (!was_paused) StudioKeyboard(' ', 0, 0);
    // The strip's loudness, decoded on its own thread, is drawn from here on.
    while (!ReadyEnvelope() && !EnvelopeFailure()) Frame();
    if (EnvelopeFailure()) {
        ADD_FAILURE() << *EnvelopeFailure();
        return 1;
    }
    for (const FileChange& f : files) Write(f.path, f.good);
    FramesFor(300);
    rss_before = ResidentKb();
    for (int i = 0; i < 500; i++) {
        Act(&rng, files);
        actions_done++;
    }
    for (const FileChange& f : files) Write(f.path, f.good);
    FramesFor(300);
    rss_after = ResidentKb();
    storm_ended = true;
    in_storm = false;
    return 0;
}

TEST(StudioStorm, FiveHundredRandomActionsLeaveNoErrorAndNoGrowth)
{
    std::string dir = MakeShowFolder();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    char name[] = "vornak";
    char* argv[] = {name, nullptr};
    testing::internal::CaptureStdout();
    int status = StartShow(1, argv, Storm);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(storm_ended) << "the storm did not reach its end";
    EXPECT_EQ(actions_done, 500);
    EXPECT_EQ(gl_errors, 0);
    EXPECT_NE(out.find("studio: reloaded data/shaders/eye"), std::string::npos);
    EXPECT_NE(out.find("studio: reload failed: data/music/mapping.txt"), std::string::npos);
    printf("resident memory: %ld kB before the storm, %ld kB after\n", rss_before, rss_after);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(rss_after - rss_before, 5 * 1024);
#endif
    ASSERT_EQ(chdir(VORNAK_SOURCE_DIR), 0);
    fs::remove_all(dir);
}

}  // namespace
