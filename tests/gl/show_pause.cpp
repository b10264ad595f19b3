// The plain show's transport in the real program's process (start-up and
// loading as the show does them, display() called as the toolkit calls it),
// on the silent sound device, moved as the timecode chase moves it: a pause
// holds the picture, the clock, the frame counter and the scenes' state over
// many frames; a play goes on from there; a jump while paused draws the new
// moment's frame and stays paused. Each move writes the chase's line.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/music/soundtrack.h"
#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "engine/show/frameloop.h"
#include "engine/show/jump.h"
#include "engine/show/startup.h"
#include "engine/show/transport.h"
#include "oggplayer/oggplayer.h"
#include "tests/fixtures/scene_testing.h"
#include "tests/fixtures/show_state.h"

namespace {

void Frames(int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do display();
    while (std::chrono::steady_clock::now() < end);
}

void PauseHoldsAndPlayGoesOn()
{
    const Transport& chase = plain_transport;
    chase.jump(200000.0f, "chase");
    Frames(300);
    chase.pause("chase");
    ASSERT_TRUE(chase.paused());
    display();   // the paused frame, drawn once and held
    float paused = millis;
    int drawn = frame;
    ShowState state = CaptureShowState();
    std::vector<unsigned char> picture = WindowPixels();
    long lit = 0;
    for (size_t i = 0; i < picture.size(); i += 4) lit += picture[i] > 20 || picture[i + 2] > 20;
    EXPECT_GT(lit, 1000) << "the paused frame is black";
    for (int k = 0; k < 5; k++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        logic();   // as the timer and the idle callback call it
        display();
        EXPECT_TRUE(WindowPixels() == picture) << "held frame " << k;
    }
    EXPECT_EQ(millis, paused);
    EXPECT_EQ(frame, drawn);   // nothing drawn again: no beat, no random draw, no red circle clear
    ExpectSameShowState(CaptureShowState(), state);

    chase.play("chase");
    EXPECT_FALSE(chase.paused());
    auto resumed = std::chrono::steady_clock::now();
    Frames(400);
    double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - resumed).count();
    EXPECT_GT(millis, paused + 0.5 * elapsed);    // it plays ...
    EXPECT_LT(millis, paused + elapsed + 60.0);   // ... from where it was held
    EXPECT_GT(frame, drawn + 3);

    // Paused, a jump draws the frame there (exact: its pre-roll is done
    // before it) and holds it.
    chase.pause("chase");
    display();
    chase.jump(270000.0f, "chase");
    display();
    EXPECT_TRUE(chase.paused());
    EXPECT_EQ(millis, 270000.0f);
    EXPECT_FALSE(PreRollPending());
    std::vector<unsigned char> landed = WindowPixels();
    EXPECT_TRUE(landed != picture);
    display();
    EXPECT_TRUE(WindowPixels() == landed);
    EXPECT_EQ(millis, 270000.0f);
    chase.play("chase");
}

int Play()
{
    reshape(c_Width, c_Height);
    while (!assets_loaded) display();
    PauseHoldsAndPlayGoesOn();
    return 7;   // the run's end was reached
}

TEST(ShowPause, TheChasesPauseHoldsThePlainShowAndPlayGoesOn)
{
    char name[] = "vornak";
    char* argv[] = {name, nullptr};
    music_device = 0;
    OggPlayer::use_clock(VideoClockSeconds);
    testing::internal::CaptureStdout();
    int status = StartShow(1, argv, Play);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 7) << log;
    for (const char* line : {"live: chase at 200.000 s, scene 5\n", "live: chase paused at ",
                             "live: chase playing at ", "live: chase at 270.000 s, scene 6\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " missing from\n" << log;
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
