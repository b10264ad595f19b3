// The render scale in a real context with the production's data: with the
// scenes drawn at a share of the window's size, every pass of every scene
// into the offscreen targets works at the targets' size (the viewport and
// the "width" and "height" it feeds its program), the console is laid out
// on the targets, and only the post pass works at the window's size; at
// scale 1 everything is at the window's size, as it has always been.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <string>
#include <vector>

#include "engine/console/console.h"
#include "engine/render/assets.h"
#include "engine/render/postpass.h"
#include "engine/scenes/scenes.h"
#include "engine/show/startup.h"
#include "engine/timeline/mapping.h"
#include "engine/video/yuvframe.h"
#include "oggplayer/oggplayer.h"
#include "tests/fixtures/scene_testing.h"
#include "tests/fixtures/show_state.h"
#include "tests/support/passrecorder.h"
#include "toolkit/shader.h"

namespace {

const int W = 640, H = 360;

class RenderScaleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(SetUpShow());
        testing::internal::CaptureStdout();
        console = console_new();
        shader = shader_load("vellumar_shaders/v3f-t2f-c4f.vert", "vellumar_shaders/v3f-t2f-c4f.frag");
        OggPlayer* player = new OggPlayer(VIDEO_PATH, AF_S16LSB, 2, 44100, VF_BGRA);
        myVideoFrame = new YUVFrame(*player);
        LoadMIDIEventList("data/music/music.mid");
        ParseMIDITimeline("data/music/mapping.txt");
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override
    {
        render_scale = 1.0f;
        testing::internal::CaptureStdout();
        reshape(W, H);
        testing::internal::GetCapturedStdout();
    }
};

// A moment in each scene; scenes 1 and 3 carry the console, with text typed.
const float MOMENTS[] = {60000.0f, 130000.0f, 170000.0f, 186000.0f, 200000.0f, 280000.0f, 310000.0f};

// The passes of one frame drawn at clock.
std::vector<PassSnapshot> FramePasses(float clock)
{
    LogicAt(clock);
    AsThePostPassLeftIt();
    glViewport(0, 0, g_Width, g_Height);   // as the previous frame's post pass leaves it
    StartRecordingPasses();
    scene_render[current_scene]();
    VHSPost(current_scene <= 3 ? 1.0f : 0.0f);
    return StopRecordingPasses();
}

// Whether a pass's program must take the size it works at as "width" and
// "height". Every program the scenes and the post pass draw with does, but
// for two kinds of pass whose size is their viewport alone: the
// fixed-function ones (program 0, the logo's 3D model) and the eye's layers
// (placed in model space; its program reads no pixel positions).
bool TakesSize(const PassSnapshot& pass)
{
    return pass.program != 0 && pass.program != (int)shaders[eye];
}

void ExpectSizes(const PassSnapshot& pass, int width, int height, const std::string& where)
{
    SCOPED_TRACE(where + ", program " + std::to_string(pass.program));
    EXPECT_EQ(pass.viewport[0], 0);
    EXPECT_EQ(pass.viewport[1], 0);
    EXPECT_EQ(pass.viewport[2], width);
    EXPECT_EQ(pass.viewport[3], height);
    // A uniform the program lacks reads as NaN, which equals no size: a pass
    // that must take its size and has none fails here.
    float w = pass.Uniform("width"), h = pass.Uniform("height");
    if (TakesSize(pass) || w == w) {
        EXPECT_EQ(w, (float)width) << "the pass's \"width\" (NaN: its program has none)";
    }
    if (TakesSize(pass) || h == h) {
        EXPECT_EQ(h, (float)height) << "the pass's \"height\" (NaN: its program has none)";
    }
}

TEST_F(RenderScaleTest, ScenePassesWorkAtTheTargetsSizeAndThePostPassAtTheWindows)
{
    struct Case {
        float scale;
        int target_w, target_h;
    } cases[] = {{0.5f, 320, 180}, {0.33f, 211, 119}, {1.0f, W, H}};
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale));
        render_scale = c.scale;
        testing::internal::CaptureStdout();
        reshape(W, H);
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_WindowWidth, W);
        EXPECT_EQ(g_WindowHeight, H);
        EXPECT_EQ(g_Width, c.target_w);
        EXPECT_EQ(g_Height, c.target_h);
        EXPECT_NE(log.find("reshape event: 640x360\n\tframebuffer size: " + std::to_string(c.target_w) + "x" +
                           std::to_string(c.target_h) + "\n"),
                  std::string::npos)
            << log;
        GLint size[2] = {0, 0};
        glBindTexture(GL_TEXTURE_2D, fake_framebuffer_tex);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &size[0]);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &size[1]);
        EXPECT_EQ(size[0], c.target_w);
        EXPECT_EQ(size[1], c.target_h);

        for (float clock : MOMENTS) {
            std::vector<PassSnapshot> passes = FramePasses(clock);
            std::string scene = "scene " + std::to_string(current_scene);
            // The video's first frame may not be decoded yet: then only the post pass.
            ASSERT_GE(passes.size(), current_scene == 3 ? 1u : 2u) << scene;
            for (size_t i = 0; i + 1 < passes.size(); i++) {
                EXPECT_NE(passes[i].framebuffer, 0) << scene << " pass " << i;
                ExpectSizes(passes[i], c.target_w, c.target_h, scene + " pass " + std::to_string(i));
            }
            EXPECT_EQ(passes.back().framebuffer, 0) << scene;
            ExpectSizes(passes.back(), W, H, scene + " post pass");
            // The next frame's passes find the targets' viewport again.
            GLint viewport[4];
            glGetIntegerv(GL_VIEWPORT, viewport);
            EXPECT_EQ(viewport[2], c.target_w) << scene;
            EXPECT_EQ(viewport[3], c.target_h) << scene;
            // The console's projection: target pixels, origin at the bottom left.
            if (current_scene == 1 || current_scene == 3) {
                EXPECT_FLOAT_EQ(projection.data[0], 2.0f / (float)c.target_w) << scene;
                EXPECT_FLOAT_EQ(projection.data[5], 2.0f / (float)c.target_h) << scene;
            }
        }
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// The whole window is covered by the scaled-up picture: its right and top
// edges show the scene, not the cleared window.
TEST_F(RenderScaleTest, TheScaledPictureFillsTheWindow)
{
    render_scale = 0.5f;
    testing::internal::CaptureStdout();
    reshape(W, H);
    testing::internal::GetCapturedStdout();
    FramePasses(130000.0f);   // the cop scene: the tape look lifts every pixel
    std::vector<unsigned char> window((size_t)W * H * 4);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
    int dark_columns = 0, dark_rows = 0;
    for (int x = 0; x < W; x++) {
        bool dark = true;
        for (int y = 0; y < H && dark; y++) dark = window[((size_t)y * W + x) * 4 + 1] == 0;
        dark_columns += dark;
    }
    for (int y = 0; y < H; y++) {
        bool dark = true;
        for (int x = 0; x < W && dark; x++) dark = window[((size_t)y * W + x) * 4 + 1] == 0;
        dark_rows += dark;
    }
    EXPECT_EQ(dark_columns, 0);
    EXPECT_EQ(dark_rows, 0);
}

}  // namespace
