// The cop scene in a real context with the production's programs and
// pictures: the slide pairs on units 0 and 1 at every edge of the schedule,
// the blend function and texture environment chosen by cos(m), the
// uniforms, and the scene image piling up because it is never cleared.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cmath>

#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "engine/scenes/scenes.h"
#include "engine/show/playlist.h"
#include "tests/fixtures/scene_testing.h"
#include "tests/support/passrecorder.h"

namespace {

const float SCENE_START = 111844.0f;

struct CopTest : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_TRUE(SetUpShow()); }
    void SetUp() override
    {
        current_scene = 2;
        scene_start_millis = SCENE_START;
    }
    // One frame at scene time m; returns its one pass.
    PassSnapshot Frame(float m)
    {
        millis = SCENE_START + m;
        AsThePostPassLeftIt();
        StartRecordingPasses();
        CopScene();
        std::vector<PassSnapshot> passes = StopRecordingPasses();
        EXPECT_EQ(passes.size(), 1u);
        return passes.empty() ? PassSnapshot{} : passes[0];
    }
};

// Unit 0 the slide of the moment, unit 1 the one before it: tex_exit before
// the first, tex_prip9 instead of tex_prip3 at slide 6, the last pair from
// 34000 ms to the end.
TEST_F(CopTest, SlidePairsBySceneTime)
{
    struct Case { float m; int unit0, unit1; };
    const Case cases[] = {
        {0.0f, tex_copkiller, tex_exit},        {1999.0f, tex_copkiller, tex_exit},
        {2000.0f, tex_prip, tex_copkiller},     {11999.0f, tex_prip3, tex_copkiller3},
        {12000.0f, tex_copkiller4, tex_prip9},  {13999.0f, tex_copkiller4, tex_prip9},
        {14000.0f, tex_prip4, tex_copkiller4},  {33999.0f, tex_copkiller9, tex_prip8},
        {34000.0f, tex_prip9, tex_copkiller9},  {36955.0f, tex_prip9, tex_copkiller9},
        {-3000.0f, tex_copkiller, tex_exit},    // a clock before the scene stays on the first pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m);
        PassSnapshot p = Frame(c.m);
        EXPECT_EQ(p.texture[0], textures[c.unit0]);
        EXPECT_EQ(p.texture[1], textures[c.unit1]);
    }
}

// cos(m) < 0.5: GL_MODULATE and (SRC_COLOR, DST_ALPHA); otherwise the
// texture environment stays as it was and the function is (SRC_COLOR,
// ONE_MINUS_DST_COLOR). Uniforms follow m in every case.
TEST_F(CopTest, BlendingAndUniformsFollowTheRawMillisecondCount)
{
    const float ms[] = {1.0f, 3.0f, 6.0f, 2000.0f, 12000.0f, 25133.0f, 36000.0f};
    int both[2] = {0, 0};
    for (float m : ms) {
        SCOPED_TRACE(m);
        glActiveTexture(GL_TEXTURE0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
        PassSnapshot p = Frame(m);
        float scene_m = millis - scene_start_millis;
        bool low = (float)cos(scene_m) < 0.5f;
        both[low] += 1;
        EXPECT_EQ(p.framebuffer, (int)fake_framebuffer);
        EXPECT_EQ(p.program, (int)shaders[copquad]);
        EXPECT_TRUE(p.blend);
        EXPECT_EQ(p.blend_src, GL_SRC_COLOR);
        EXPECT_EQ(p.blend_dst, low ? GL_DST_ALPHA : GL_ONE_MINUS_DST_COLOR);
        EXPECT_EQ(p.tex_env_mode, low ? GL_MODULATE : GL_ADD);
        EXPECT_EQ(p.Uniform("grid"), (float)tan(scene_m));
        EXPECT_EQ(p.Uniform("time"), scene_m / 100.0f);
        EXPECT_EQ(p.Uniform("alpha"), (float)(0.01 * cos(0.1 * scene_m)));
        EXPECT_EQ(p.Uniform("width"), 640.0f);
        EXPECT_EQ(p.Uniform("height"), 360.0f);
        EXPECT_EQ(p.Uniform("texture0"), 0.0f);
        EXPECT_EQ(p.Uniform("texture1"), 1.0f);
        EXPECT_EQ(p.vertices, (std::vector<float>{0, 0, 100, 0, 100, 100, 0, 100}));
    }
    EXPECT_GT(both[0], 0);  // the table holds both branches
    EXPECT_GT(both[1], 0);
}

// Never cleared: two frames over the same start differ from one.
TEST_F(CopTest, SceneImageAccumulates)
{
    auto frames_over_grey = [&](int count) {
        FillTarget(fake_framebuffer, 0.3f, 0.3f, 0.3f, 0.5f);
        for (int i = 0; i < count; i++) Frame(5000.0f);
        return TargetPixels(fake_framebuffer);
    };
    std::vector<unsigned char> once = frames_over_grey(1), twice = frames_over_grey(2);
    int changed = 0;
    for (size_t i = 0; i < once.size(); i++) changed += std::abs(once[i] - twice[i]) > 2;
    EXPECT_GT(changed, 1000);
}

}  // namespace
