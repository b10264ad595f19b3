// The frame loop's callbacks in the real window: frame counting, and the
// logic step's two phases.
#include <gtest/gtest.h>

#include "engine/assets.h"
#include "engine/frameloop.h"
#include "engine/playlist.h"
#include "engine/soundtrack.h"

namespace {

struct FrameLoopTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        char name[] = "vornak";
        char* argv[] = {name, nullptr};
        InitGraphics(1, argv);
    }
};

TEST_F(FrameLoopTest, FrameGrowsOncePerDisplayCallAndNotPerTimerTick)
{
    int before = frame;
    for (int i = 0; i < 5; i++) display();
    EXPECT_EQ(frame, before + 5);
    for (int i = 0; i < 5; i++) timer(i);
    EXPECT_EQ(frame, before + 5);
}

TEST_F(FrameLoopTest, LogicDoesNothingWhileLoading)
{
    bool loaded = assets_loaded;
    assets_loaded = false;
    current_scene = 0;
    millis = 150000.0f;  // a clock that would pick scene 3 if the playlist ran
    scene_start_millis = 0.0f;
    for (int i = 0; i < 3; i++) logic();
    EXPECT_EQ(current_scene, 0);
    EXPECT_EQ(millis, 150000.0f);
    EXPECT_EQ(scene_start_millis, 0.0f);
    EXPECT_EQ(music_started, -1);
    assets_loaded = loaded;
}

}  // namespace
