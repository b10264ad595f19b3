// Bringing the show's state to a music time: after the seek entry points of
// the playlist, the parameter driver and the scenes, everything the show
// decides by the clock equals what a straight run from 0 has at that time -
// for a table of times taken forwards and backwards, with the production's
// MIDI file, mapping and typing recordings.
//
// The straight run is simulated the way the show runs: the clock moves one
// millisecond at a time, each step runs the logic (playlist, scene logic,
// driver) until it has nothing more to do, and frames come 60 a second from
// each scene's start, advancing the eye's beat and the logo's step clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/console/console.h"
#include "engine/console/typing.h"
#include "engine/core/frameloop.h"
#include "engine/core/playlist.h"
#include "engine/render/assets.h"
#include "engine/scenes/scenes.h"
#include "engine/scenes/seek.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/params.h"
#include "engine/timeline/timeline.h"
#include "tests/fixtures/show_state.h"

namespace {

void Jump(float ms)
{
    SeekSceneState(ms);
    SeekPlaylist(ms);
    SeekShaderParams(ms);
}

class SeekTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!console) console = console_new();
        LoadMIDIEventList("data/music/music.mid");
        ParseMIDITimeline("data/music/mapping.txt");
    }
};

TEST_F(SeekTest, AJumpLeavesTheStateOfAStraightRunForwardsAndBackwards)
{
    ASSERT_GT(timeline_trackcount, 0) << "data/music/music.mid comes from the default build";
    ASSERT_EQ(mapping_count, 2);
    // Each scene's boundary and the moment before it, the first key, the
    // capsule's flash, inside the video scene, the eye's late clock, the end
    // of the typing, the last accent and past every event.
    const std::vector<int> times = {0,      1,      15749,  15750,  37500,  107000, 111843, 111844, 148799,
                                    148800, 166000, 183999, 184000, 188736, 188737, 188955, 189100, 226000,
                                    263999, 264000, 299999, 300000, 310000, 318920, 319999, 320000, 321500};
    std::vector<ShowState> run = StraightRun(times);
    ASSERT_EQ(run.size(), times.size());

    // Forwards, then backwards from the end: nothing of a later state stays.
    std::vector<size_t> order;
    for (size_t i = 0; i < times.size(); i++) order.push_back(i);
    for (size_t i = times.size(); i-- > 0;) order.push_back(i);
    for (size_t i : order) {
        SCOPED_TRACE("jump to " + std::to_string(times[i]) + " ms");
        Jump((float)times[i]);
        EXPECT_EQ(millis, (float)times[i]);
        ExpectSameShowState(CaptureShowState(), run[i]);
    }
}

TEST_F(SeekTest, TheSceneBoundariesAreThePlaylists)
{
    const float bounds[] = {0, 111844, 148800, 184000, 188737, 264000, 300000, 320000};
    for (int scene = 1; scene <= 7; scene++) {
        EXPECT_EQ(SceneStartMillis(scene), bounds[scene - 1]);
        EXPECT_EQ(SceneEndMillis(scene), bounds[scene]);
    }
    EXPECT_EQ(SceneStartMillis(0), 0.0f);
    EXPECT_EQ(SceneEndMillis(8), 0.0f);
}

}  // namespace
