// The long scene in a real context with the production's programs and
// pictures: the shield alone up to 2500 ms, then one of five letters over
// it, with the 400 ms jump after 2800 ms; uniforms of both passes, the
// "grid" and "gamma" the overlay keeps, and the image cleared every frame.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "engine/scenes/scenes.h"
#include "engine/show/playlist.h"
#include "tests/fixtures/scene_testing.h"
#include "tests/support/passrecorder.h"

namespace {

const float SCENE_START = 184000.0f;

struct LongTest : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_TRUE(SetUpShow()); }
    void SetUp() override
    {
        current_scene = 4;
        scene_start_millis = SCENE_START;
    }
    std::vector<PassSnapshot> Frame(float m)
    {
        millis = SCENE_START + m;
        AsThePostPassLeftIt();
        StartRecordingPasses();
        LongScene();
        return StopRecordingPasses();
    }
};

TEST_F(LongTest, ShieldThenLettersBySceneTime)
{
    const int none = -1;
    struct Case { float m; int letter; };
    const Case cases[] = {
        {0.0f, none},        {2500.0f, none},      {2500.25f, tex_ll1}, {2800.0f, tex_ll1},
        {2800.25f, tex_ll2}, {2899.75f, tex_ll2},  {2900.0f, tex_ll3},  {3299.75f, tex_ll3},
        {3300.0f, tex_ll4},  {3699.75f, tex_ll4},  {3700.0f, tex_ll5},  {4736.0f, tex_ll5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m);
        glActiveTexture(GL_TEXTURE0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
        std::vector<PassSnapshot> passes = Frame(c.m);
        ASSERT_EQ(passes.size(), c.letter == none ? 1u : 2u);
        float m = millis - scene_start_millis;

        const PassSnapshot& shield = passes[0];
        EXPECT_EQ(shield.framebuffer, (int)fake_framebuffer);
        EXPECT_EQ(shield.program, (int)shaders[fsquad]);
        EXPECT_EQ(shield.texture[0], textures[tex_aegis]);
        EXPECT_FALSE(shield.blend);
        EXPECT_EQ(shield.Uniform("alpha"), 0.0f);
        EXPECT_EQ(shield.Uniform("alphamode"), 0.0f);
        EXPECT_EQ(shield.Uniform("grid"), 0.0f);
        EXPECT_EQ(shield.Uniform("gamma"), 0.0f);
        EXPECT_EQ(shield.Uniform("time"), m / 100.0f);
        if (c.letter == none) continue;

        const PassSnapshot& letter = passes[1];
        EXPECT_EQ(letter.framebuffer, (int)fake_framebuffer);
        EXPECT_EQ(letter.program, (int)shaders[fsquad]);
        EXPECT_EQ(letter.texture[0], textures[c.letter]);
        EXPECT_TRUE(letter.blend);
        EXPECT_EQ(letter.blend_src, GL_SRC_ALPHA);
        EXPECT_EQ(letter.blend_dst, GL_ONE_MINUS_SRC_ALPHA);
        EXPECT_EQ(letter.tex_env_mode, GL_DECAL);  // left as it was
        EXPECT_EQ(letter.Uniform("alpha"), 1.0f);
        EXPECT_EQ(letter.Uniform("alphamode"), 1.0f);
        EXPECT_EQ(letter.Uniform("grid"), 0.0f);
        EXPECT_EQ(letter.Uniform("gamma"), 0.0f);
        EXPECT_EQ(letter.Uniform("time"), m / 100.0f);
        for (const PassSnapshot* p : {&shield, &letter}) {
            EXPECT_EQ(p->Uniform("width"), 640.0f);
            EXPECT_EQ(p->Uniform("height"), 360.0f);
            EXPECT_EQ(p->Uniform("texture0"), 0.0f);
        }
    }
}

// Cleared every frame: whatever the image held, one frame gives the same
// picture as two.
TEST_F(LongTest, SceneImageIsClearedEveryFrame)
{
    FillTarget(fake_framebuffer, 1.0f, 0.0f, 1.0f, 1.0f);
    Frame(3000.0f);
    std::vector<unsigned char> once = TargetPixels(fake_framebuffer);
    Frame(3000.0f);
    EXPECT_EQ(once, TargetPixels(fake_framebuffer));
}

}  // namespace
