// The lead mask scene in a real context with the production's programs,
// images and capsule: every pass's target, program, pictures, blending and
// uniforms at the edges of its picture schedule, the feedback that piles up
// in fb and fb2, and the capsule's 200 ms.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "engine/scenes/scenes.h"
#include "engine/show/frameloop.h"
#include "engine/show/playlist.h"
#include "tests/fixtures/scene_testing.h"
#include "tests/support/passrecorder.h"

namespace {

struct LeadMaskTest : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_TRUE(SetUpShow()); }
    void SetUp() override
    {
        current_scene = 1;
        scene_start_millis = 0.0f;
    }
    // One frame of the scene at music time t, as the show calls it.
    std::vector<PassSnapshot> Frame(float t)
    {
        millis = t;
        AsThePostPassLeftIt();
        StartRecordingPasses();
        LeadMaskScene();
        return StopRecordingPasses();
    }
};

// The first four primitives are the passes; the capsule's faces follow.
const int DOT_GRID_VERTICES = 400;

TEST_F(LeadMaskTest, FourPassesInOrderWithTheirStateAndUniforms)
{
    const float t = 50000.0f;
    std::vector<PassSnapshot> passes = Frame(t);
    ASSERT_EQ(passes.size(), 4u);
    const PassSnapshot &p1 = passes[0], &p2 = passes[1], &p3 = passes[2], &p4 = passes[3];

    EXPECT_EQ(p1.framebuffer, (int)fb);
    EXPECT_EQ(p1.program, (int)shaders[projector]);
    EXPECT_TRUE(p1.blend);
    EXPECT_EQ(p1.blend_src, GL_SRC_ALPHA);
    EXPECT_EQ(p1.blend_dst, GL_ONE_MINUS_DST_ALPHA);
    EXPECT_EQ(p1.tex_env_mode, GL_MODULATE);
    EXPECT_EQ(p1.vertices.size(), 2u * DOT_GRID_VERTICES);
    EXPECT_EQ(p1.Uniform("alpha"), (float)(0.2 + 0.0001 * t - 0.15 * cos(0.0005 * t)));

    EXPECT_EQ(p2.framebuffer, (int)fb2);
    EXPECT_EQ(p2.program, (int)shaders[fsquad]);
    EXPECT_EQ(p2.texture[0], (int)fb_tex);
    EXPECT_TRUE(p2.blend);
    EXPECT_EQ(p2.blend_src, GL_ONE_MINUS_SRC_COLOR);
    EXPECT_EQ(p2.blend_dst, GL_ONE_MINUS_DST_COLOR);
    EXPECT_EQ(p2.tex_env_mode, GL_MODULATE);
    EXPECT_EQ(p2.vertices, (std::vector<float>{0, 0, 100, 0, 100, 100, 0, 100}));
    EXPECT_EQ(p2.Uniform("time"), t / 100.0f);
    EXPECT_EQ(p2.Uniform("alpha"), (float)(0.1 + fabs(0.05 * cos(0.08 * t))));
    EXPECT_EQ(p2.Uniform("gamma"), 0.0f);
    EXPECT_EQ(p2.Uniform("grid"), (float)(0.001 + 0.0005 * cos(t)));
    EXPECT_EQ(p2.Uniform("alphamode"), 0.0f);

    EXPECT_EQ(p3.framebuffer, (int)fake_framebuffer);
    EXPECT_EQ(p3.program, (int)shaders[fsquad]);
    EXPECT_EQ(p3.texture[0], (int)fb_tex2);
    EXPECT_FALSE(p3.blend);
    EXPECT_EQ(p3.Uniform("time"), t / 100.0f);
    EXPECT_EQ(p3.Uniform("alpha"), 1.0f);
    EXPECT_EQ(p3.Uniform("gamma"), 4.0f);
    EXPECT_EQ(p3.Uniform("grid"), (float)(1.0 + 0.3 * tan(10.0 * t)));
    EXPECT_EQ(p3.Uniform("alphamode"), 0.0f);

    EXPECT_EQ(p4.framebuffer, (int)fake_framebuffer);
    EXPECT_EQ(p4.program, (int)shaders[projector]);
    EXPECT_EQ(p4.texture[0], textures[tex_scene]);
    EXPECT_TRUE(p4.blend);
    EXPECT_EQ(p4.blend_src, GL_SRC_COLOR);
    EXPECT_EQ(p4.blend_dst, GL_DST_ALPHA);
    EXPECT_EQ(p4.tex_env_mode, GL_ADD);
    EXPECT_EQ(p4.vertices.size(), 2u * DOT_GRID_VERTICES);
    EXPECT_EQ(p4.Uniform("time"), t);
    EXPECT_EQ(p4.Uniform("alpha"), 1.0f);

    for (const PassSnapshot* p : {&p1, &p2, &p3, &p4}) {
        EXPECT_EQ(p->Uniform("width"), 640.0f);
        EXPECT_EQ(p->Uniform("height"), 360.0f);
        EXPECT_EQ(p->Uniform("texture0"), 0.0f);
        EXPECT_EQ(p->active_unit, 0);
        EXPECT_FALSE(p->depth_test);
        // Both grid passes and both screen quads sit at (-1.2, -1, -1).
        EXPECT_FLOAT_EQ(p->modelview[12], -1.2f);
        EXPECT_FLOAT_EQ(p->modelview[13], -1.0f);
        EXPECT_FLOAT_EQ(p->modelview[14], -1.0f);
    }
}

// The still of pass 1 and its clock by music time: each boundary already
// shows the next still; from 64000 on the clock runs 30000 ms behind.
TEST_F(LeadMaskTest, PictureScheduleAndClockOfTheFirstPass)
{
    struct Case { float t; int picture; float time; };
    const Case cases[] = {
        {-500.0f, tex_scene, -500.0f},   {0.0f, tex_scene, 0.0f},
        {24999.0f, tex_scene, 24999.0f}, {25000.0f, tex_dude, 25000.0f},
        {36999.0f, tex_dude, 36999.0f},  {37000.0f, tex_dude2, 37000.0f},
        {48499.0f, tex_dude2, 48499.0f}, {48500.0f, tex_mask, 48500.0f},
        {63999.0f, tex_mask, 63999.0f},  {64000.0f, tex_note, 34000.0f},
        {76099.0f, tex_note, 46099.0f},  {76100.0f, tex_exit, 46100.0f},
        {111843.0f, tex_exit, 81843.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        std::vector<PassSnapshot> passes = Frame(c.t);
        ASSERT_GE(passes.size(), 4u);
        EXPECT_EQ(passes[0].texture[0], textures[c.picture]);
        EXPECT_EQ(passes[0].Uniform("time"), c.time);
        EXPECT_EQ(passes[3].texture[0], textures[tex_scene]);
        EXPECT_EQ(passes[3].Uniform("time"), c.t);  // pass 4 keeps the music time
    }
}

// The capsule: drawn with no program, lit and depth-tested, only strictly
// between 37400 and 37600 ms; it switches depth test, lighting and
// normalising off again and leaves blending on.
TEST_F(LeadMaskTest, CapsuleOnlyInsideItsWindowAndStateAfterIt)
{
    struct Case { float t; bool drawn; };
    const Case cases[] = {{37399.0f, false}, {37400.0f, false}, {37400.5f, true},
                          {37500.0f, true},  {37599.5f, true},  {37600.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        std::vector<PassSnapshot> passes = Frame(c.t);
        ASSERT_GE(passes.size(), 4u);
        size_t faces = passes.size() - 4;
        EXPECT_EQ(faces > 0, c.drawn);
        for (size_t i = 4; i < passes.size(); i++) {
            EXPECT_EQ(passes[i].program, 0);
            EXPECT_TRUE(passes[i].depth_test && passes[i].lighting && passes[i].texture_2d && passes[i].blend);
            EXPECT_EQ(passes[i].blend_src, GL_SRC_COLOR);  // as pass 4 left them
            EXPECT_EQ(passes[i].blend_dst, GL_DST_ALPHA);
            EXPECT_EQ(passes[i].tex_env_mode, GL_ADD);
        }
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        GLint program = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        EXPECT_EQ(program, c.drawn ? 0 : (int)shaders[projector]);
    }
}

// Counts pixels that differ by more than `by` in any channel.
int CountChanged(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int by)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (int c = 0; c < 3; c++)
            if (std::abs(a[i + c] - b[i + c]) > by) {
                n++;
                break;
            }
    return n;
}

// The capsule really lands in the picture: the same frame with and without
// it, from the same feedback content, differs strongly over a large patch.
TEST_F(LeadMaskTest, CapsuleChangesThePicture)
{
    auto frame_from_fresh_feedback = [&](float t) {
        FillTarget(fb, 0.2f, 0.2f, 0.2f, 0.5f);
        FillTarget(fb2, 0.2f, 0.2f, 0.2f, 0.5f);
        Frame(t);
        return TargetPixels(fake_framebuffer);
    };
    std::vector<unsigned char> without = frame_from_fresh_feedback(37400.0f);
    std::vector<unsigned char> with = frame_from_fresh_feedback(37400.5f);
    EXPECT_GT(CountChanged(without, with, 48), 2000);
}

// The warm-up at the end of loading draws the capsule with the state of its
// real draw (so the driver's code for it is made then), into one pixel of
// the scene image only, and leaves every state and the clock as it found
// them.
TEST_F(LeadMaskTest, CapsuleWarmUpDrawsOnePixelAndPutsEverythingBack)
{
    std::vector<PassSnapshot> real = Frame(37500.0f);
    ASSERT_GT(real.size(), 4u);

    millis = 1234.0f;
    AsThePostPassLeftIt();
    FillTarget(fake_framebuffer, 0.2f, 0.3f, 0.4f, 1.0f);
    std::vector<unsigned char> image = TargetPixels(fake_framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb2);
    glUseProgram(shaders[fsquad]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, textures[tex_mask]);
    SceneState before = ReadSceneState();
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    float matrix[16], matrix_after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix);
    const GLenum capabilities[] = {GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_NORMALIZE};
    std::vector<bool> enabled;
    for (GLenum capability : capabilities) enabled.push_back(glIsEnabled(capability));

    StartRecordingPasses();
    WarmUpKapsule();
    std::vector<PassSnapshot> warm = StopRecordingPasses();

    ASSERT_EQ(warm.size(), real.size() - 4) << "every face of the capsule";
    for (size_t i = 0; i < warm.size(); i++) {
        const PassSnapshot &w = warm[i], &r = real[4 + i];
        EXPECT_EQ(w.framebuffer, (int)fake_framebuffer);
        EXPECT_EQ(w.program, r.program);
        EXPECT_EQ(w.blend, r.blend);
        EXPECT_EQ(w.blend_src, r.blend_src);
        EXPECT_EQ(w.blend_dst, r.blend_dst);
        EXPECT_EQ(w.tex_env_mode, r.tex_env_mode);
        EXPECT_EQ(w.texture[0], r.texture[0]);
        EXPECT_TRUE(w.depth_test && w.lighting && w.texture_2d);
    }

    SceneState after = ReadSceneState();
    EXPECT_EQ(after.framebuffer, before.framebuffer);
    EXPECT_EQ(after.program, before.program);
    EXPECT_EQ(after.unit0, before.unit0);
    EXPECT_EQ(after.unit1, before.unit1);
    EXPECT_EQ(after.env_mode, before.env_mode);
    EXPECT_EQ(after.blend, before.blend);
    EXPECT_EQ(after.blend_src, before.blend_src);
    EXPECT_EQ(after.blend_dst, before.blend_dst);
    GLint active_after = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active_after);
    EXPECT_EQ(active_after, active);
    glGetFloatv(GL_MODELVIEW_MATRIX, matrix_after);
    for (int i = 0; i < 16; i++) EXPECT_EQ(matrix_after[i], matrix[i]);
    for (size_t i = 0; i < std::size(capabilities); i++)
        EXPECT_EQ(glIsEnabled(capabilities[i]), enabled[i]) << "capability 0x" << std::hex << capabilities[i];
    EXPECT_EQ(millis, 1234.0f);

    std::vector<unsigned char> image_after = TargetPixels(fake_framebuffer);
    ASSERT_EQ(image_after.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin() + 4, image.end(), image_after.begin() + 4))
        << "nothing outside the pixel at (0, 0)";
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

// fb and fb2 are never cleared: a second frame at the same time blends over
// the first. The scene image itself is cleared every frame, so it depends
// on the previous frame only through fb2.
TEST_F(LeadMaskTest, FeedbackTargetsAccumulateOverFrames)
{
    const float t = 30000.0f;
    auto frames_from_fresh_feedback = [&](int count) {
        FillTarget(fb, 0.0f, 0.0f, 0.0f, 0.0f);
        FillTarget(fb2, 0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; i++) Frame(t);
        return std::make_pair(TargetPixels(fb), TargetPixels(fb2));
    };
    auto once = frames_from_fresh_feedback(1);
    auto twice = frames_from_fresh_feedback(2);
    EXPECT_GT(CountChanged(once.first, twice.first, 2), 1000);
    EXPECT_GT(CountChanged(once.second, twice.second, 2), 1000);
}

}  // namespace
