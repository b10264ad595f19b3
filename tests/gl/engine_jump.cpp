// The whole jump (JumpTo, as the studio's keys and mouse, --from and the
// installation loop make it) in a real context with the production's data,
// against a straight run of the show's logic from 0: at a table of times,
// forwards and backwards, the jump lands on the sample asked for (never
// before it, so in the scene asked for), everything the show decides by the
// clock is what the run has there, the video is where its scene has it and
// every target starts fresh.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <string>
#include <vector>

#include "engine/core/jump.h"
#include "engine/core/soundtrack.h"
#include "engine/core/startup.h"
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

    // Each scene's start (111844 ms lies between two samples) and the moment
    // before it, the first key, the capsule's flash, the eye's accents, the
    // end of the typing, the last accent and the soundtrack's end.
    const std::vector<int> times = {0,      1,      15749,  15750,  37500,  107000, 111843, 111844, 148799,
                                    148800, 166000, 183999, 184000, 188736, 188737, 188955, 189100, 226000,
                                    263999, 264000, 299999, 300000, 310000, 318920, 319999, 320000, 321500};
    MusicStep();   // the soundtrack starts, as the first show-phase step starts it
    PauseMusic();
    // Where each jump lands: on a sample, so a little after a whole
    // millisecond; the straight run passes those clocks too.
    std::vector<float> landed_at;
    for (int t : times) landed_at.push_back(JumpTo((float)t));
    std::vector<ShowState> run = StraightRun(landed_at);
    ASSERT_EQ(run.size(), times.size());

    std::vector<size_t> order;
    for (size_t i = 0; i < times.size(); i++) order.push_back(i);
    for (size_t i = times.size(); i-- > 0;) order.push_back(i);
    for (size_t i : order) {
        SCOPED_TRACE("jump to " + std::to_string(times[i]) + " ms");
        FillTarget(fb, 0.5f, 0.5f, 0.5f, 0.5f);
        FillTarget(fb2, 0.5f, 0.5f, 0.5f, 0.5f);
        FillTarget(fake_framebuffer, 0.5f, 0.5f, 0.5f, 0.5f);
        float landed = JumpTo((float)times[i]);
        EXPECT_EQ(landed, landed_at[i]);
        EXPECT_EQ(millis, landed);
        EXPECT_GE(landed, (float)times[i]);
        EXPECT_LT(landed, (float)times[i] + 0.03f);   // within one sample
        ExpectSameShowState(CaptureShowState(), run[i]);
        // The video: not yet started before its scene, started inside it.
        EXPECT_EQ(video_started, run[i].scene >= 3 ? 1 : 0);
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
