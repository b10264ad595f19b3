// The eye scene with the production's programs and pictures: what one call
// leaves behind for chosen clocks and parameter slots. The feedback target
// fb is filled with a marker colour first, so its corner (where neither the
// feedback pass nor the eye layers draw this early in the scene) shows
// whether the call cleared it, and to which colour.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/scenes/scenes.h"
#include "engine/show/playlist.h"
#include "engine/timeline/params.h"
#include "tests/fixtures/scene_testing.h"

namespace {

const float SCENE_START = 188737.0f;
const float EARLY = SCENE_START + 500.0f;  // the feedback pass's quad lies behind the eye here

struct EyeSceneTest : ::testing::Test {
    static void SetUpTestSuite() { ASSERT_TRUE(SetUpShow()); }
    void SetUp() override
    {
        beatmode = -1;
        noclearframes = 0;
        room_texnum = 0;
        SetSlots(-1, -1, 0, 0);
        scene_start_millis = SCENE_START;
        millis = EARLY;
        AsThePostPassLeftIt();
        FillTarget(fb, 0.0f, 1.0f, 0.0f, 1.0f);
    }
    static void SetSlots(int value0, int type0, int value1, int type1)
    {
        scene_shader_params[0] = value0;
        scene_shader_param_type[0] = type0;
        scene_shader_params[1] = value1;
        scene_shader_param_type[1] = type1;
    }
};

struct ClearCase {
    int slot0, type0, slot1, type1, noclear_before, beatmode_before;
    bool cleared;
    int beatmode_after, noclear_after;
    float clear[4];
};

// The beat test, the frame rule, beatmode's flip and the clear colour; with
// beatmode 1 after the clear the text pass runs and its program, blend
// function and picture are left, otherwise the composition pass's.
TEST_F(EyeSceneTest, BeatAndFrameRuleClearFbAndFlipBeatmode)
{
    const ClearCase cases[] = {
        {65, 0, 127, 1, 5, -1, true, 1, 0, {0.7f, 0.4f, 0.8f, 0.895f}},   // the flash beat
        {65, 0, 0, 1, 5, 1, true, -1, 0, {0.0f, 0.0f, 0.0f, 0.9f}},       // a plain beat
        {65, 0, 126, 1, 5, -1, true, 1, 0, {0.0f, 0.0f, 0.0f, 0.9f}},     // only 127 gives the flash
        {65, 0, -1, 1, 5, -1, true, 1, 0, {0.0f, 0.0f, 0.0f, 0.9f}},
        {65, 1, 127, 1, 5, -1, false, -1, 6, {0.7f, 0.4f, 0.8f, 0.895f}}, // 65 from a parameter row
        {64, 0, 0, 1, 5, -1, false, -1, 6, {0.0f, 0.0f, 0.0f, 0.9f}},     // another note
        {-1, -1, 0, 0, 0, -1, false, -1, 1, {0.0f, 0.0f, 0.0f, 0.9f}},    // slot 0 never written
        {-1, 0, 0, 0, 200, -1, false, -1, 201, {0.0f, 0.0f, 0.0f, 0.9f}}, // 201st frame without a clear
        {-1, 0, 127, 1, 201, 1, true, -1, 0, {0.7f, 0.4f, 0.8f, 0.895f}}, // the frame rule
    };
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot 0 = " << c.slot0 << " (type " << c.type0 << "), slot 1 = " << c.slot1
                                        << ", noclearframes " << c.noclear_before);
        SetUp();
        SetSlots(c.slot0, c.type0, c.slot1, c.type1);
        noclearframes = c.noclear_before;
        beatmode = c.beatmode_before;
        EyeScene();

        EXPECT_EQ(beatmode, c.beatmode_after);
        EXPECT_EQ(noclearframes, c.noclear_after);
        SceneState s = ReadSceneState();
        for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(s.clear[i], c.clear[i]) << i;
        TestPixel corner = TargetPixel(fb, 2, 2);
        if (c.cleared) {
            EXPECT_NEAR(corner.r, c.clear[0] * 255, 1);
            EXPECT_NEAR(corner.g, c.clear[1] * 255, 1);
            EXPECT_NEAR(corner.b, c.clear[2] * 255, 1);
            EXPECT_NEAR(corner.a, c.clear[3] * 255, 1);
        } else {
            EXPECT_EQ(corner.r, 0);
            EXPECT_EQ(corner.g, 255);
            EXPECT_EQ(corner.a, 255);
        }

        EXPECT_EQ(s.framebuffer, (GLint)fake_framebuffer);
        EXPECT_EQ(s.unit1, textures[tex_room + room_texnum]);
        EXPECT_EQ(s.env_mode, GL_MODULATE);
        if (c.beatmode_after == 1) {
            EXPECT_EQ(s.program, (GLint)shaders[fsquad]);
            EXPECT_EQ(s.unit0, textures[tex_orvestictext]);
            EXPECT_TRUE(s.blend);
            EXPECT_EQ(s.blend_src, GL_SRC_ALPHA);
            EXPECT_EQ(s.blend_dst, GL_ONE_MINUS_DST_COLOR);
        } else {
            EXPECT_EQ(s.program, (GLint)shaders[eye_post]);
            EXPECT_EQ(s.unit0, (GLint)fb_tex);
            EXPECT_FALSE(s.blend);
            EXPECT_EQ(s.blend_src, GL_SRC_ALPHA);  // as the eye layers left it
            EXPECT_EQ(s.blend_dst, GL_ONE_MINUS_DST_ALPHA);
        }
    }
}

// From a clear, 201 frames pass without one and the 202nd clears.
TEST_F(EyeSceneTest, TheFrameRuleClearsOnThe202ndFrame)
{
    SetSlots(-1, 0, 0, 1);
    for (int i = 0; i < 201; i++) EyeScene();
    EXPECT_EQ(noclearframes, 201);
    EXPECT_EQ(beatmode, -1);
    EXPECT_EQ(TargetPixel(fb, 2, 2).g, 255);
    EyeScene();
    EXPECT_EQ(noclearframes, 0);
    EXPECT_EQ(beatmode, 1);
    EXPECT_EQ(TargetPixel(fb, 2, 2).g, 0);
}

// rand() is called once per frame exactly while slot 0 holds a note from a
// trigger row, and the room picture on unit 1 follows it.
TEST_F(EyeSceneTest, RoomIsDrawnAtRandomOnlyWhileSlot0HoldsANote)
{
    struct Case {
        int slot0, type0;
        bool draws;
    };
    const Case cases[] = {{-1, -1, false}, {-1, 0, false}, {69, 1, false}, {69, 0, true}, {65, 0, true}, {0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot 0 = " << c.slot0 << " (type " << c.type0 << ")");
        srand(77);
        int first = rand(), second = rand();
        srand(77);
        SetSlots(c.slot0, c.type0, 0, 1);
        room_texnum = 2;
        EyeScene();
        int next = rand();
        EXPECT_EQ(next, c.draws ? second : first);
        EXPECT_EQ(room_texnum, c.draws ? first % 3 : 2);
        EXPECT_EQ(ReadSceneState().unit1, textures[tex_room + room_texnum]);
    }
}

// Every uniform the passes set, against the clock: the wave values, the
// layers' clock that jumps 50 s ahead just above 225200 ms, the feedback and
// composition clock, and the text pass's alpha.
TEST_F(EyeSceneTest, UniformsFollowTheClock)
{
    const float cases[] = {EARLY, 225200.0f, nextafterf(225200.0f, 1e9f), 240000.0f, 263999.0f};
    for (float clock : cases) {
        SCOPED_TRACE(testing::Message() << "millis " << clock);
        SetUp();
        millis = clock;
        beatmode = 1;  // the text pass runs after this frame's (absent) beat
        EyeScene();

        float m = (clock - SCENE_START) * 100.0f;
        int lisuri = clock > 225200.0f ? std::min(150000, (int)((clock - 225200.0f) * 0.5f + 50000.0f)) : 0;
        float layers_time = ((float)lisuri + clock - SCENE_START) * 100.0f / 100.0f;
        GLuint e = shaders[eye], post = shaders[eye_post], text = shaders[fsquad];
        EXPECT_FLOAT_EQ(UniformValue(e, "waveTime"), (float)(1.0 + 0.1 * atan(0.0001 * m)));
        EXPECT_NEAR(UniformValue(e, "waveWidth"), 2.0 * atan(1e-5 * m) + 1000.0 * cos(1e-6 * m), 1e-3);
        EXPECT_NEAR(UniformValue(e, "waveHeight"), 2.0 * atan(1e-5 * m) * 100.0 * sin(0.0001 * m), 1e-3);
        EXPECT_FLOAT_EQ(UniformValue(e, "time"), layers_time);
        EXPECT_FLOAT_EQ(UniformValue(e, "width"), 640.0f);
        EXPECT_FLOAT_EQ(UniformValue(e, "height"), 360.0f);
        EXPECT_EQ(SamplerValue(e, "texture0"), 0);
        EXPECT_FLOAT_EQ(UniformValue(post, "time"), m / 100.0f);
        EXPECT_EQ(SamplerValue(post, "texture0"), 0);
        EXPECT_EQ(SamplerValue(post, "texture1"), 1);
        EXPECT_NEAR(UniformValue(text, "alpha"), 0.1 * cos(0.1 * m), 1e-6);
        EXPECT_FLOAT_EQ(UniformValue(text, "alphamode"), 0.0f);
        EXPECT_FLOAT_EQ(UniformValue(text, "time"), m / 100.0f);
    }
    // Just above 225200 ms the layers' clock is 50 s ahead of the scene's.
    millis = nextafterf(225200.0f, 1e9f);
    EyeScene();
    EXPECT_NEAR(UniformValue(shaders[eye], "time") - UniformValue(shaders[eye_post], "time"), 50000.0f, 0.1f);
}

// The feedback pass samples a copy of fb taken just before it draws: the
// previous picture, or the fresh clear on a beat.
TEST_F(EyeSceneTest, FeedbackPassSamplesACopyOfFbTakenBeforeIt)
{
    struct Case {
        int slot0;
        unsigned char r, g, b;
    };
    const Case cases[] = {{-1, 0, 255, 0}, {65, 178, 102, 204}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot 0 = " << c.slot0);
        SetUp();
        SetSlots(c.slot0, 0, 127, 1);
        EyeScene();
        ASSERT_NE(eye_feedback_tex, 0u);
        glBindTexture(GL_TEXTURE_2D, eye_feedback_tex);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 360);
        std::vector<unsigned char> copy((size_t)w * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, copy.data());
        int wrong = 0;
        for (size_t i = 0; i < copy.size(); i += 4)
            wrong += std::abs(copy[i] - c.r) > 1 || std::abs(copy[i + 1] - c.g) > 1 || std::abs(copy[i + 2] - c.b) > 1;
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
