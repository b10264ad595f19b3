// The studio's jumps and overlay in a real context with the production's
// data and the real soundtrack on the dummy audio driver: a jump lands on the
// exact sample, in the right scene, with fresh targets; a pause holds the
// clock and a jump while paused stays paused; and the overlay, drawn over
// the window after every frame, changes nothing the following frames draw.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "engine/console/console.h"
#include "engine/music/soundtrack.h"
#include "engine/render/postpass.h"
#include "engine/scenes/scenes.h"
#include "engine/scenes/seek.h"
#include "engine/show/jump.h"
#include "engine/show/playlist.h"
#include "engine/show/startup.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/params.h"
#include "engine/timeline/timeline.h"
#include "engine/video/yuvframe.h"
#include "oggplayer/oggplayer.h"
#include "studio/overlay.h"
#include "tests/fixtures/scene_testing.h"
#include "tests/support/theora_frames.h"
#include "toolkit/shader.h"

namespace {

OggPlayer* player = nullptr;   // shared with myVideoFrame

class StudioJumpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(SetUpShow());
        testing::internal::CaptureStdout();
        console = console_new();
        shader = shader_load("vellumar_shaders/v3f-t2f-c4f.vert", "vellumar_shaders/v3f-t2f-c4f.frag");
        LoadMIDIEventList("data/music/music.mid");
        ParseMIDITimeline("data/music/mapping.txt");
        // As in the studio: the video follows the music clock the jumps set.
        OggPlayer::use_clock(VideoClockSeconds);
        player = new OggPlayer(VIDEO_PATH, AF_S16LSB, 2, 44100, VF_BGRA);
        myVideoFrame = new YUVFrame(*player);
        InitAudio(SOUNDTRACK_PATH);
        MusicStep();  // playback starts
        OverlayInit();
        testing::internal::GetCapturedStdout();
    }
};

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool AllPixels(GLuint framebuffer, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    std::vector<unsigned char> p = TargetPixels(framebuffer);
    for (size_t i = 0; i < p.size(); i += 4)
        if (p[i] != r || p[i + 1] != g || p[i + 2] != b || p[i + 3] != a) return false;
    return true;
}

// One frame as the show draws it: the logic at the frame's clock, the scene,
// the post pass; then, for the studio, the overlay over the window.
void DrawFrame(float clock, bool overlay)
{
    millis = clock;
    demo_playlist();
    scene_logic[current_scene](0.0f);
    UpdateShaderParams();
    scene_render[current_scene]();
    VHSPost(current_scene <= 3 ? 1.0f : 0.0f);
    if (overlay) OverlayDraw({{"3:10.000  scene 5 eye", false}, {"reload failed: data/shaders/eye", true}});
}

TEST_F(StudioJumpTest, AJumpLandsOnTheSampleInItsSceneWithFreshTargets)
{
    const float times[] = {190000.0f, 0.0f, 148800.0f, 111843.5f, 300000.0f, 60000.0f, 321000.0f};
    const int scenes[] = {5, 1, 3, 1, 7, 1, 7};
    // A scene starts where the straight run draws its first frame: the
    // first frame of the 60 fps grid at or after its boundary (188737 ms
    // lies between frames 11324 and 11325).
    const float scene_starts[] = {188750.0f, 0.0f, 148800.0f, 0.0f, 300000.0f, 0.0f, 300000.0f};
    // Paused, the position stays where the jump put it, whatever the load.
    PauseMusic();
    for (int i = 0; i < 7; i++) {
        SCOPED_TRACE(times[i]);
        // Something of the previous place in every target.
        FillTarget(fb, 0.5f, 0.5f, 0.5f, 0.5f);
        FillTarget(fb2, 0.5f, 0.5f, 0.5f, 0.5f);
        FillTarget(fake_framebuffer, 0.5f, 0.5f, 0.5f, 0.5f);
        float landed = JumpTo(times[i]);
        // The nearest sample, or the next one where the clock would read the
        // nearest as earlier than the time asked for.
        long long sample = std::llround((double)times[i] * 44.1);
        while ((float)((double)(float)(sample / 44100.0) * 1000.0) < times[i]) sample++;
        QWORD expected = (QWORD)sample * 4;
        EXPECT_EQ(BASS_ChannelGetPosition(music_channel, BASS_POS_BYTE), expected);
        EXPECT_NEAR(landed, times[i], 0.03f);
        EXPECT_EQ(millis, landed);
        EXPECT_EQ(current_scene, scenes[i]);
        EXPECT_EQ(scene_start_millis, scene_starts[i]);
        EXPECT_TRUE(AllPixels(fb, 0, 0, 0, 0));
        EXPECT_TRUE(AllPixels(fb2, 0, 0, 0, 0));
        EXPECT_TRUE(AllPixels(fake_framebuffer, 0, 0, 0, 255));
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        EXPECT_EQ(bound, 0);
    }
    ResumeMusic();
}

// In the studio the video follows the music clock: while the music plays
// its pictures come at the video's pace, the one due at the clock (where a
// picture is one of a straight decode: the decoder may drop its filters
// when late, which changes the picture's bytes); while paused no new one
// comes; after the resume they come again.
TEST_F(StudioJumpTest, TheVideoFollowsTheMusicAndHoldsWhilePaused)
{
    std::vector<DecodedFrame> straight = DecodeTheoraFrames(VIDEO_PATH, [](int) { return false; });
    ASSERT_GT(straight.size(), 800u);
    const double start = SceneStartMillis(3);
    auto Due = [&] { return (int)std::floor(((double)millis - start) / 1000.0 * 25.0); };
    // Plays the music clock for ms, taking the pictures the player hands
    // over as the video scene does; returns how many came.
    auto Play = [&](int ms) {
        int pictures = 0;
        for (int t = 0; t <= ms; t += 10) {
            MusicStep();
            UpdateVideoClock();
            YUVBuffer planes;
            if (player->yuv_buffer_try_lock(&planes)) {
                int n = FindDecodedFrame(straight, HashPlanes(planes));
                player->yuv_buffer_unlock();
                pictures++;
                if (n >= 0) {
                    EXPECT_NEAR(n, Due(), 3) << "at " << millis;
                }
            }
            SleepMs(10);
        }
        return pictures;
    };
    JumpTo(160000.0f);
    ResumeMusic();   // a test before may have played the soundtrack to its end
    EXPECT_GE(Play(1000), 15) << "the video did not move on with the music";
    PauseMusic();
    Play(100);   // what was already due
    EXPECT_EQ(Play(600), 0) << "the video moved on while paused";
    ResumeMusic();
    EXPECT_GE(Play(1000), 15) << "the video did not go on after the resume";
}

TEST_F(StudioJumpTest, APauseHoldsTheClockAndAJumpWhilePausedStaysPaused)
{
    JumpTo(200000.0f);
    SleepMs(300);
    MusicStep();
    EXPECT_GT(millis, 200000.0f);  // playing
    PauseMusic();
    float paused = millis;
    for (int i = 0; i < 3; i++) {
        SleepMs(100);
        MusicStep();
        EXPECT_EQ(millis, paused);
    }
    JumpTo(250000.0f);
    SleepMs(150);
    MusicStep();
    EXPECT_EQ(millis, 250000.0f);
    ResumeMusic();
    MusicStep();
    EXPECT_EQ(millis, 250000.0f);  // no jump at the resume
    SleepMs(200);
    MusicStep();
    EXPECT_GT(millis, 250100.0f);  // it plays ...
    EXPECT_LT(millis, 251000.0f);  // ... from where it was
}

// The video after a jump shows the frame due at the jump's time: as a
// straight decode from the start has it, forwards and backwards; it is back
// at its start (not playing) before its scene and at the scene's first
// frame, whose drawing starts it as in a run.
TEST_F(StudioJumpTest, TheVideoAfterAJumpShowsTheFrameDueThere)
{
    ASSERT_FALSE(player->fail());
    std::vector<DecodedFrame> straight = DecodeTheoraFrames(VIDEO_PATH, [](int) { return false; });
    ASSERT_GT(straight.size(), 800u);
    const float start = SceneStartMillis(3);
    for (float t : {160000.0f, 148820.0f, 183900.0f, 151234.5f, 175000.0f}) {
        SCOPED_TRACE(t);
        float landed = JumpTo(t);
        EXPECT_EQ(video_started, 1);
        YUVBuffer planes;
        ASSERT_TRUE(player->yuv_buffer_try_lock(&planes));
        uint64_t hash = HashPlanes(planes);
        player->yuv_buffer_unlock();
        size_t due = (size_t)std::floor(((double)landed - start) / 1000.0 * 25.0);
        due = std::min(due, straight.size() - 1);
        EXPECT_EQ(FindDecodedFrame(straight, hash), (int)due);
    }
    for (float t : {100000.0f, 148800.0f}) {
        JumpTo(t);
        EXPECT_EQ(video_started, 0);
        EXPECT_FALSE(player->playing());
    }
    JumpTo(250000.0f);
    EXPECT_EQ(video_started, 1);
    EXPECT_FALSE(player->playing());
}

// Every piece of GL state a later pass could find changed: bindings,
// enables, blending, clearing, the viewport, pixel storage, vertex arrays.
std::vector<double> StateSnapshot()
{
    std::vector<double> s;
    auto ints = [&s](GLenum name, int count = 1) {
        GLint v[4] = {0, 0, 0, 0};
        glGetIntegerv(name, v);
        s.insert(s.end(), v, v + count);
    };
    auto floats = [&s](GLenum name, int count) {
        GLfloat v[16] = {0};
        glGetFloatv(name, v);
        s.insert(s.end(), v, v + count);
    };
    for (GLenum e : {GL_FRAMEBUFFER_BINDING_EXT, GL_CURRENT_PROGRAM, GL_ACTIVE_TEXTURE, GL_BLEND_SRC_RGB,
                     GL_BLEND_DST_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_DST_ALPHA, GL_DEPTH_FUNC, GL_MATRIX_MODE,
                     GL_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_UNPACK_ALIGNMENT,
                     GL_PACK_ALIGNMENT, GL_SHADE_MODEL, GL_DEPTH_WRITEMASK})
        ints(e);
    ints(GL_VIEWPORT, 4);
    floats(GL_COLOR_CLEAR_VALUE, 4);
    floats(GL_DEPTH_CLEAR_VALUE, 1);
    floats(GL_MODELVIEW_MATRIX, 16);
    floats(GL_PROJECTION_MATRIX, 16);
    for (GLenum e : {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_LIGHTING, GL_CULL_FACE, GL_ALPHA_TEST})
        s.push_back(glIsEnabled(e));
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int unit = 0; unit < 4; unit++) {
        glActiveTexture(GL_TEXTURE0 + unit);
        ints(GL_TEXTURE_BINDING_2D);
        s.push_back(glIsEnabled(GL_TEXTURE_2D));
        GLint mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        s.push_back(mode);
    }
    glActiveTexture(active);
    for (GLuint a = 0; a < 8; a++) {
        GLint enabled = 0, buffer = 0;
        glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        s.push_back(enabled);
        s.push_back(buffer);
    }
    return s;
}

TEST_F(StudioJumpTest, TheOverlayPutsBackEveryPieceOfStateItTouches)
{
    // After the post pass, and after a pass that left more switched on.
    for (int variant = 0; variant < 2; variant++) {
        AsThePostPassLeftIt();
        if (variant == 1) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_DST_COLOR);
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, textures[tex_room]);
            console_render(console);   // its vertex arrays stay enabled
        }
        std::vector<double> before = StateSnapshot();
        OverlayDraw({{"3:10.000  scene 5 eye", false}, {"reload failed", true}});
        EXPECT_EQ(StateSnapshot(), before) << "variant " << variant;
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// Frames of a scene drawn after a jump, with and without the overlay over
// each: the scene images of the frames that follow are the same, byte for
// byte, so the overlay leaves no state behind that a pass relies on.
TEST_F(StudioJumpTest, TheOverlayChangesNothingTheNextFramesDraw)
{
    const float moments[] = {60000.0f, 130000.0f, 186500.0f, 200000.0f, 282000.0f, 305000.0f};
    for (float start : moments) {
        SCOPED_TRACE(start);
        std::vector<std::vector<unsigned char>> runs[2];
        for (int overlay = 0; overlay < 2; overlay++) {
            JumpTo(start);
            PauseMusic();
            AsThePostPassLeftIt();
            for (int k = 0; k < 6; k++) {
                DrawFrame(start + (float)k * 1000.0f / 60.0f, overlay == 1);
                runs[overlay].push_back(TargetPixels(fake_framebuffer));
            }
            ResumeMusic();
        }
        for (int k = 0; k < 6; k++) EXPECT_TRUE(runs[0][k] == runs[1][k]) << "frame " << k;
        // Pictures, not two blank runs that agree.
        long lit = 0;
        for (size_t i = 0; i < runs[0][5].size(); i += 4) lit += runs[0][5][i] > 8 || runs[0][5][i + 2] > 8;
        EXPECT_GT(lit, (long)(runs[0][5].size() / 4 / 50)) << "the frames are blank";
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
