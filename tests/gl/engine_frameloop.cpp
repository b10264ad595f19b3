// The frame loop's callbacks in the real window: frame counting, and the
// logic step's two phases.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "engine/music/soundtrack.h"
#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "engine/render/shaders.h"
#include "engine/scenes/loader.h"
#include "engine/show/frameloop.h"
#include "engine/show/playlist.h"
#include "engine/video/yuvframe.h"

namespace {

struct FrameLoopTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        char name[] = "vornak";
        char* argv[] = {name, nullptr};
        InitGraphics(1, argv);
        reshape(640, 360);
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
    int started = music_started;
    assets_loaded = false;
    music_started = -1;  // as at start-up: the first show step would start it
    current_scene = 0;
    millis = 150000.0f;  // a clock that would pick scene 3 if the playlist ran
    scene_start_millis = 0.0f;
    for (int i = 0; i < 3; i++) logic();
    EXPECT_EQ(current_scene, 0);
    EXPECT_EQ(millis, 150000.0f);
    EXPECT_EQ(scene_start_millis, 0.0f);
    EXPECT_EQ(music_started, -1);
    assets_loaded = loaded;
    music_started = started;
}

// The post pass gets the effect flag 1.0 exactly when the assets are loaded
// and the scene is 1, 2 or 3; the vhs program shows what it was given.
TEST_F(FrameLoopTest, EffectIsOnOnlyAfterLoadingInTheFirstThreeScenes)
{
    OggPlayer player("data/video/video.ogg", AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    YUVFrame video(player);
    myVideoFrame = &video;
    shaders[vhs] = LoadShader("data/shaders/vhs");
    Load3DAssets();  // the logo scene draws its model
    GLint effu = glGetUniformLocation(shaders[vhs], "effu");
    ASSERT_GE(effu, 0);

    struct Case { bool loaded; int scene; float expected; };
    const Case cases[] = {
        {false, 0, 0.0f}, {true, 1, 1.0f}, {true, 2, 1.0f}, {true, 3, 1.0f},
        {true, 4, 0.0f}, {true, 5, 0.0f}, {true, 6, 0.0f}, {true, 7, 0.0f},
    };
    bool loaded = assets_loaded;
    for (const Case& c : cases) {
        assets_loaded = c.loaded;
        current_scene = c.scene;
        millis = -1.0f;  // outside the playlist, so the logic step keeps the scene
        display();
        float value = -1.0f;
        glGetUniformfv(shaders[vhs], effu, &value);
        EXPECT_EQ(value, c.expected) << "loaded " << c.loaded << ", scene " << c.scene;
    }
    assets_loaded = loaded;
    myVideoFrame = nullptr;
}

// Check builds report, after the frame, every GL error raised since the frame
// before, with the scene that drew; a frame without errors adds nothing.
TEST_F(FrameLoopTest, CheckBuildsReportGLErrorsWithTheScene)
{
#ifndef VORNAK_GL_CHECKS
    GTEST_SKIP() << "built without VORNAK_GL_CHECKS";
#endif
    bool loaded = assets_loaded;
    assets_loaded = false;
    current_scene = 0;
    display();  // the scene line for scene 0, if it changed
    testing::internal::CaptureStderr();
    glEnable(0x1234);  // not a capability: GL_INVALID_ENUM
    display();
    display();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gl check: GL error 0x0500 in scene 0\n");
    assets_loaded = loaded;
}

}  // namespace
