// The studio in the real program's process (start-up and loading as the
// show does them, its callbacks called as the toolkit calls them), on the
// silent sound device: a pause holds the picture, the clock and the scenes'
// state over many frames and a resume plays on from there, the music clock
// keeping pace with the steady clock; a looped scene
// and a loop range wrap; a mapping saved with the slots changed brings the
// parameters to what a run with it has at the present time; a picture saved
// again keeps the filtering of a picture the window holds whole.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/music/soundtrack.h"
#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "engine/show/frameloop.h"
#include "engine/show/jump.h"
#include "engine/show/startup.h"
#include "engine/timeline/mapping.h"
#include "oggplayer/oggplayer.h"
#include "studio/session.h"
#include "studio/studio.h"
#include "tests/fixtures/scene_testing.h"
#include "tests/fixtures/show_state.h"

namespace fs = std::filesystem;

namespace {

std::string log_out;

std::string MakeShowFolder()
{
    char tmpl[] = "/tmp/vornak-play-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path source = VORNAK_SOURCE_DIR;
    fs::create_directories(dir / "data/gfx");
    fs::create_directories(dir / "data/music");
    fs::copy(source / "data/shaders", dir / "data/shaders");
    for (const auto& entry : fs::directory_iterator(source / "data/gfx"))
        fs::create_symlink(entry.path(), dir / "data/gfx" / entry.path().filename());
    fs::remove(dir / "data/gfx/scene.jpg");
    fs::copy_file(source / "data/gfx/scene.jpg", dir / "data/gfx/scene.jpg");
    fs::create_symlink(source / "data/music/velorinta.mp3", dir / "data/music/velorinta.mp3");
    fs::copy_file(source / "data/music/music.mid", dir / "data/music/music.mid");
    fs::copy_file(source / "data/music/mapping.txt", dir / "data/music/mapping.txt");
    for (const char* d : {"data/models", "data/video", "vellumar_shaders", "vellumar_fonts"})
        fs::create_directory_symlink(source / d, dir / d);
    return dir;
}

void Frames(int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do StudioDisplay();
    while (std::chrono::steady_clock::now() < end);
}

void Key(unsigned char key)
{
    StudioKeyboard(key, 0, 0);
}

void PauseHoldsAndResumePlaysOn()
{
    Key('h');   // the overlay's frame rate and the strip's playhead are no part of the show
    Key('t');
    StudioJump(200000.0f);
    Frames(300);
    Key(' ');
    ASSERT_TRUE(StudioPaused());
    StudioDisplay();   // the paused frame
    float paused = millis;
    int drawn = frame;
    ShowState state = CaptureShowState();
    std::vector<unsigned char> picture = WindowPixels();
    long lit = 0;
    for (size_t i = 0; i < picture.size(); i += 4) lit += picture[i] > 20 || picture[i + 2] > 20;
    EXPECT_GT(lit, 1000) << "the paused frame is black";
    for (int k = 0; k < 5; k++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        StudioDisplay();
        EXPECT_TRUE(WindowPixels() == picture) << "held frame " << k;
    }
    EXPECT_EQ(millis, paused);
    EXPECT_EQ(frame, drawn);   // nothing drawn again: no beat, no random draw
    ExpectSameShowState(CaptureShowState(), state);

    // Resumed, it plays on from where it was held at the music's own pace.
    // The clock starts within the key's call and every frame reads it at
    // its end, so the music's progress at a frame lies between the steady
    // time from the key's end to the frame's start and the time from the
    // key's start to the frame's end. Over a second and a half it must keep
    // within a fifth of that: a clock at half (or one and a half times) the
    // speed fails, while slow frames on a loaded machine only widen the
    // bracket.
    using Clock = std::chrono::steady_clock;
    auto Ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    Clock::time_point before_key = Clock::now();
    Key(' ');
    Clock::time_point after_key = Clock::now();
    Clock::time_point frame_start, frame_end;
    bool first = true;
    do {
        frame_start = Clock::now();
        StudioDisplay();
        frame_end = Clock::now();
        if (first) {
            EXPECT_GE(millis, paused);   // from where it was held
            EXPECT_LE(millis, paused + Ms(frame_end - before_key) + 60.0);
            first = false;
        }
    } while (frame_end < after_key + std::chrono::milliseconds(1500));
    double progress = millis - paused;
    double least = Ms(frame_start - after_key), most = Ms(frame_end - before_key);
    EXPECT_GE(progress, 0.8 * least) << "the music clock runs slow: " << progress << " ms in at least " << least
                                     << " ms";
    EXPECT_LE(progress, 1.2 * most) << "the music clock runs fast: " << progress << " ms in at most " << most
                                    << " ms";
    EXPECT_GT(frame, drawn + 3);
    Key('h');
    Key('t');
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

void LoopsWrap()
{
    // A looped scene starts again at its end.
    StudioJump(SceneEndMillis(4) - 250.0f);
    Key('l');
    Frames(700);
    EXPECT_EQ(current_scene, 4);
    EXPECT_LT(millis, SceneStartMillis(4) + 600.0f);
    Key('l');
    // A range: reached from inside, B goes back to A; jumped past, it stays.
    // Frames are drawn until the clock has gone back: on a loaded machine
    // one frame may take longer than the range, so the clock read after a
    // fixed time may lie anywhere past A. The log shows where it landed.
    StudioSetRange(230000.0f, 230300.0f);
    StudioJump(230000.0f);
    bool wrapped = false;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (float before = millis; !wrapped && std::chrono::steady_clock::now() < give_up; before = millis) {
        StudioDisplay();
        wrapped = millis < before;
    }
    EXPECT_TRUE(wrapped) << "the range did not wrap";
    EXPECT_GE(millis, 230000.0f);
    StudioJump(240000.0f);
    Frames(400);
    EXPECT_GT(millis, 240000.0f);
    StudioClearRange();
}

void AMappingSaveReseeksTheParameters()
{
    Key(' ');
    StudioJump(200000.0f);   // paused, at an exact millisecond
    ASSERT_EQ(millis, 200000.0f);
    // The two rows' slots swapped: the accents now set slot 1.
    std::ofstream("data/music/mapping.txt") << "1,accent,trig\n0,flash,param\n";
    Frames(400);
    // A loaded machine's frames may outlast the watcher's quiet time.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (mapping_paramnum[0] != 1 && std::chrono::steady_clock::now() < give_up) Frames(50);
    // The driver's part of the state (the frame drawn since has moved the
    // eye's beat on by one).
    ShowState reloaded = CaptureShowState();
    std::vector<ShowState> run = StraightRun(std::vector<int>{200000});
    EXPECT_EQ(reloaded.slots, run[0].slots);
    EXPECT_EQ(reloaded.types, run[0].types);
    EXPECT_EQ(reloaded.cursors, run[0].cursors);
    EXPECT_NE(reloaded.slots[1], 0) << "the accents did not reach slot 1";
    StudioJump(millis);   // the straight run has moved the show's state
    Key(' ');
}

void APictureSavedAgainKeepsItsFiltering()
{
    GLuint still = (GLuint)textures[tex_scene];
    auto MinFilter = [still] {
        GLint filter = 0;
        glBindTexture(GL_TEXTURE_2D, still);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        return filter;
    };
    ASSERT_EQ(MinFilter(), GL_LINEAR) << "a 640 x 360 window holds the 640 x 360 still whole";
    std::string bytes;
    {
        std::ifstream in("data/gfx/scene.jpg", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::ofstream("data/gfx/scene.jpg", std::ios::binary) << bytes;
    Frames(400);
    EXPECT_EQ((GLuint)textures[tex_scene], still);
    EXPECT_EQ(MinFilter(), GL_LINEAR);
}

int Play()
{
    reshape(c_Width, c_Height);
    StudioStart(0.0f);
    frame_complete = StudioFrameComplete;
    while (!StudioStarted()) StudioDisplay();
    PauseHoldsAndResumePlaysOn();
    LoopsWrap();
    AMappingSaveReseeksTheParameters();
    APictureSavedAgainKeepsItsFiltering();
    return 7;   // the run's end was reached
}

TEST(StudioPlay, PausesLoopsAndReloadsInTheRunningStudio)
{
    std::string dir = MakeShowFolder();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    char name[] = "vornak";
    char* argv[] = {name, nullptr};
    music_device = 0;
    OggPlayer::use_clock(VideoClockSeconds);
    testing::internal::CaptureStdout();
    int status = StartShow(1, argv, Play);
    log_out = testing::internal::GetCapturedStdout();
    // The failures of the checks made during the run went to the captured
    // output, with the run's log around them.
    if (HasFailure()) printf("%s", log_out.c_str());
    EXPECT_EQ(status, 7) << log_out;
    EXPECT_EQ(Count(log_out, "studio: at 184.000 s, scene 4"), 1) << "the scene loop did not wrap";
    EXPECT_GE(Count(log_out, "studio: at 230.000 s, scene 5"), 2) << "the range did not wrap";
    EXPECT_NE(log_out.find("studio: reloaded data/music/mapping.txt"), std::string::npos) << log_out;
    EXPECT_NE(log_out.find("studio: reloaded data/gfx/scene.jpg"), std::string::npos) << log_out;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    ASSERT_EQ(chdir(VORNAK_SOURCE_DIR), 0);
    fs::remove_all(dir);
}

}  // namespace
