// The red circle scene with the production's program and picture: it draws
// over what the scene image holds, clearing its colour (never its depth) only
// on frames whose number modulo 500 is 1.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cmath>
#include <vector>

#include "engine/scenes/scenes.h"
#include "engine/show/playlist.h"
#include "tests/fixtures/scene_testing.h"

namespace {

const float SCENE_START = 264000.0f;

struct RedCircleTest : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_TRUE(SetUpShow()); }
    void SetUp() override
    {
        scene_start_millis = SCENE_START;
        millis = SCENE_START;
        AsThePostPassLeftIt();
        // A marker picture and depth the scene must keep unless it clears.
        FillTarget(fake_framebuffer, 0.0f, 1.0f, 0.0f, 1.0f, 0.25);
    }
};

TEST_F(RedCircleTest, ClearsTheColourOnlyOnFramesOneAfterAMultipleOf500)
{
    const struct {
        int frame;
        bool clears;
    } cases[] = {{0, false}, {1, true}, {2, false}, {499, false}, {500, false}, {501, true}, {1001, true}, {1500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.frame);
        SetUp();
        frame = c.frame;
        RedCircleScene();

        // The grid, 210 units away at the scene's start, stays clear of the
        // corner: it shows the marker, or the post pass's (0, 0, 0, 0).
        TestPixel corner = TargetPixel(fake_framebuffer, 2, 2);
        EXPECT_EQ(corner.g, c.clears ? 0 : 255);
        EXPECT_EQ(corner.a, c.clears ? 0 : 255);
        EXPECT_FLOAT_EQ(TargetDepth(fake_framebuffer, 2, 2), 0.25f);
        // The grid is drawn over the rest, cleared or not.
        std::vector<unsigned char> image = TargetPixels(fake_framebuffer);
        int red = 0;
        for (size_t i = 0; i < image.size(); i += 4) red += image[i] > 8;
        EXPECT_GT(red, 500);

        SceneState s = ReadSceneState();
        EXPECT_EQ(s.framebuffer, (GLint)fake_framebuffer);
        EXPECT_EQ(s.program, (GLint)shaders[redcircle]);
        EXPECT_EQ(s.unit0, textures[tex_grayeye]);
        EXPECT_EQ(s.env_mode, GL_MODULATE);
        EXPECT_TRUE(s.blend);
        EXPECT_EQ(s.blend_src, GL_SRC_ALPHA);
        EXPECT_EQ(s.blend_dst, GL_ONE_MINUS_SRC_ALPHA);
        EXPECT_FLOAT_EQ(UniformValue(shaders[redcircle], "width"), 640.0f);
        EXPECT_FLOAT_EQ(UniformValue(shaders[redcircle], "height"), 360.0f);
        EXPECT_EQ(SamplerValue(shaders[redcircle], "texture0"), 0);
    }
}

// Frames without a clear add to the picture: what one frame drew is still
// there after a later frame has drawn the grid turned further.
TEST_F(RedCircleTest, TrailsAccumulateBetweenClears)
{
    frame = 2;
    RedCircleScene();
    std::vector<unsigned char> one = TargetPixels(fake_framebuffer);
    millis = SCENE_START + 40.0f;  // 120 degrees further round
    frame = 3;
    RedCircleScene();
    std::vector<unsigned char> two = TargetPixels(fake_framebuffer);
    SetUp();
    millis = SCENE_START + 40.0f;
    frame = 3;
    RedCircleScene();
    std::vector<unsigned char> alone = TargetPixels(fake_framebuffer);

    // Drawn over by the first frame, left as the marker by the second alone,
    // and still drawn over after both.
    int kept = 0, changed = 0;
    for (size_t i = 0; i < one.size(); i += 4) {
        bool drawn_first = one[i] > 8, marker_alone = alone[i] == 0 && alone[i + 1] == 255;
        if (drawn_first && marker_alone) kept += two[i] == one[i] && two[i + 1] == one[i + 1];
        changed += two[i] != alone[i] || two[i + 1] != alone[i + 1];
    }
    EXPECT_GT(kept, 100);
    EXPECT_GT(changed, 100);
}

}  // namespace
