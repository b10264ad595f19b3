// The whole jump (JumpTo, as every mover of the show makes it) in a real
// context with the production's data, against the straight run of the
// show's logic from 0 on the 60 fps grid: at a table of times, forwards and
// backwards, the jump lands on the sample asked for (never before it, so in
// the scene asked for), everything the show decides by the clock and the
// frame counter are what the run has there, the video is where its scene
// has it and the quick jump's targets start fresh.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <algorithm>
#include <string>
#include <vector>

#include "engine/music/soundtrack.h"
#include "engine/show/jump.h"
#include "engine/show/startup.h"
#include "engine/timeline/mapping.h"
#include "engine/video/yuvframe.h"
#include "oggplayer/oggplayer.h"
#include "tests/fixtures/scene_testing.h"
#include "tests/fixtures/show_state.h"
#include "toolkit/shader.h"

namespace {

bool AllPixels(GLuint framebuffer, unsigned char r, unsigned char g, unsigned char b, unsigned char a)
{
    std::vector<unsigned char> p = TargetPixels(framebuffer);
    for (size_t i = 0; i < p.size(); i += 4)
        if (p[i] != r || p[i + 1] != g || p[i + 2] != b || p[i + 3] != a) return false;
    return true;
}

TEST(Jump, TheWholeJumpLeavesTheStateOfAStraightRun)
{
    ASSERT_TRUE(SetUpShow());
    testing::internal::CaptureStdout();
    console = console_new();
    shader = shader_load("vellumar_shaders/v3f-t2f-c4f.vert", "vellumar_shaders/v3f-t2f-c4f.frag");
    OggPlayer::use_clock(VideoClockSeconds);
    OggPlayer* player = new OggPlayer(VIDEO_PATH, AF_S16LSB, 2, 44100, VF_BGRA);
    myVideoFrame = new YUVFrame(*player);
    LoadMIDIEventList("data/music/music.mid");
    ParseMIDITimeline("data/music/mapping.txt");
    music_device = 0;
    InitAudio(SOUNDTRACK_PATH);
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(player->fail());
    ASSERT_EQ(mapping_count, 2) << "data/music/mapping.txt comes from the default build";

    // Frames of the 60 fps grid: the first, the first key, the capsule's
    // flash, the last lead mask frame and the first cop frame (111844 ms
    // lies between them), each scene's first frame and the one before, the
    // eye's accents, the end of the typing, the last accent, the last frame
    // and one at the soundtrack's end.
    const std::vector<long> frames = {0,     1,     945,   2250,  6420,  6710,  6711,  8927,  8928,  9960,
                                      11039, 11040, 11324, 11325, 11345, 11346, 13560, 15839, 15840, 17999,
                                      18000, 18600, 19135, 19199, 19200, 19290};
    MusicStep();   // the soundtrack starts, as the first show-phase step starts it
    PauseMusic();
    std::vector<int> counters;
    std::vector<ShowState> run = GridRun(frames, &counters);
    ASSERT_EQ(run.size(), frames.size());
    std::vector<int> times;
    for (long n : frames) times.push_back((int)(n * 1000 / 60));
    QWORD end = BASS_ChannelGetLength(music_channel, BASS_POS_BYTE);
    std::vector<size_t> order;
    for (size_t i = 0; i < times.size(); i++) order.push_back(i);
    for (size_t i = times.size(); i-- > 0;) order.push_back(i);
    for (size_t i : order) {
        SCOPED_TRACE("jump to frame " + std::to_string(frames[i]));
        FillTarget(fb, 0.5f, 0.5f, 0.5f, 0.5f);
        FillTarget(fb2, 0.5f, 0.5f, 0.5f, 0.5f);
        FillTarget(fake_framebuffer, 0.5f, 0.5f, 0.5f, 0.5f);
        float landed = JumpToSample((int64_t)frames[i] * 735);
        EXPECT_EQ(millis, landed);
        EXPECT_EQ(BASS_ChannelGetPosition(music_channel, BASS_POS_BYTE), std::min((QWORD)frames[i] * 735 * 4, end));
        ExpectSameShowState(CaptureShowState(), run[i]);
        EXPECT_EQ(frame, counters[i]);
        // The video: not yet started before its scene's first frame (8928),
        // which starts it as it is drawn; started from the next one on.
        EXPECT_EQ(video_started, frames[i] > 8928 ? 1 : 0);
        if (run[i].scene != 3) {
            EXPECT_FALSE(player->playing());
        }
        EXPECT_TRUE(AllPixels(fb, 0, 0, 0, 0));
        EXPECT_TRUE(AllPixels(fb2, 0, 0, 0, 0));
        EXPECT_TRUE(AllPixels(fake_framebuffer, 0, 0, 0, 255));
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
