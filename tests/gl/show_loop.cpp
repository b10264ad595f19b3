// The installation loop (--loop) in a real context with the production's
// data, on the silent sound device (--no-audio): a run started near the end
// of the soundtrack crosses it, starts again from 0 with the music playing,
// and its first frames after the crossing are those of this process's own
// fresh start: the same state, the same pictures, the same random draws.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/music/soundtrack.h"
#include "engine/render/postpass.h"
#include "engine/scenes/scenes.h"
#include "engine/show/jump.h"
#include "engine/show/startup.h"
#include "engine/show/transport.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/params.h"
#include "engine/video/yuvframe.h"
#include "oggplayer/oggplayer.h"
#include "tests/fixtures/scene_testing.h"
#include "tests/fixtures/show_state.h"
#include "toolkit/shader.h"

namespace {

OggPlayer* player = nullptr;

// One frame as the show draws it, with the logic at the frame's clock run
// as often as the idle callback runs it between two frames.
void DrawFrameAt(float clock)
{
    LogicAt(clock);
    scene_render[current_scene]();
    VHSPost(current_scene <= 3 ? 1.0f : 0.0f);
}

// One frame on the soundtrack's own clock, as the frame loop runs it.
void DrawPlayingFrame()
{
    MusicStep();
    DrawFrameAt(millis);
}

struct Frame {
    ShowState state;
    std::vector<unsigned char> picture;
    bool video_playing;
    int video_started;
};

// The first frames of a run, 60 a second from 0, with the music paused so
// that every clock is exact.
std::vector<Frame> FirstFrames()
{
    std::vector<Frame> frames;
    for (int k = 0; k < 8; k++) {
        DrawFrameAt((float)k * 1000.0f / 60.0f);
        frames.push_back({CaptureShowState(), TargetPixels(fake_framebuffer), player->playing(), video_started});
    }
    return frames;
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(ShowLoop, CrossingTheEndStartsAgainAsAFreshRunDoes)
{
    ASSERT_TRUE(SetUpShow());
    testing::internal::CaptureStdout();
    console = console_new();
    shader = shader_load("vellumar_shaders/v3f-t2f-c4f.vert", "vellumar_shaders/v3f-t2f-c4f.frag");
    player = new OggPlayer(VIDEO_PATH, AF_S16LSB, 2, 44100, VF_BGRA);
    myVideoFrame = new YUVFrame(*player);
    LoadMIDIEventList("data/music/music.mid");
    ParseMIDITimeline("data/music/mapping.txt");
    music_device = 0;
    InitAudio(SOUNDTRACK_PATH);
    ASSERT_FALSE(player->fail());

    // The fresh start: the first show-phase step starts the music at 0.
    AsThePostPassLeftIt();
    MusicStep();
    PauseMusic();
    std::vector<Frame> fresh = FirstFrames();
    int fresh_draw = rand();

    // A run that has been through the show: the video scene (its player
    // started), the eye's beats and the logo's step clock, then the last
    // moments of the soundtrack on its own clock until the loop starts again.
    ResumeMusic();
    // A performer's fader set over OSC: held through this round's jumps,
    // forgotten by the next round, which a fresh run begins without it.
    ASSERT_TRUE(SetShaderParam(9, 77, 1));
    for (float t : {160000.0f, 200000.0f, 305000.0f}) {
        JumpTo(t);
        for (int k = 0; k < 20; k++) DrawPlayingFrame();
    }
    float end = SoundtrackEndMillis();
    EXPECT_GT(end, 320000.0f);
    JumpTo(end - 300.0f);
    EXPECT_EQ(scene_shader_params[9], 77);
    EXPECT_FALSE(StartAgainAtEnd(plain_transport));
    bool again = false;
    float last_before = 0.0f;
    for (int k = 0; k < 400 && !again; k++) {
        DrawPlayingFrame();
        last_before = millis;
        again = StartAgainAtEnd(plain_transport);
    }
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(again) << "the loop never started again";
    EXPECT_EQ(last_before, end);
    EXPECT_NE(log.find("--- VORNAK ENGINE: the end; the show starts again (round 2)\n"), std::string::npos);

    // It plays on from 0 by itself.
    EXPECT_LT(millis, 50.0f);
    EXPECT_EQ(current_scene, 1);
    SleepMs(200);
    MusicStep();
    EXPECT_GT(millis, 150.0f);
    EXPECT_LT(millis, 1000.0f);

    // And the same first frames as the fresh start.
    PauseMusic();
    std::vector<Frame> looped = FirstFrames();
    ASSERT_EQ(looped.size(), fresh.size());
    for (size_t k = 0; k < fresh.size(); k++) {
        SCOPED_TRACE("frame " + std::to_string(k));
        ExpectSameShowState(looped[k].state, fresh[k].state);
        EXPECT_TRUE(looped[k].picture == fresh[k].picture);
        EXPECT_EQ(looped[k].video_playing, fresh[k].video_playing);
        EXPECT_EQ(looped[k].video_started, fresh[k].video_started);
    }
    EXPECT_EQ(rand(), fresh_draw);
    // The frames are not blank, so equal pictures say something.
    size_t lit = 0;
    for (size_t i = 0; i < fresh.back().picture.size(); i += 4) lit += fresh.back().picture[i] > 8;
    EXPECT_GT(lit, fresh.back().picture.size() / 4 / 20);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
