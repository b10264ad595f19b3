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

namespace {

// Everything a jump must restore, as the test compares it.
struct ShowState {
    int scene = 0;
    float scene_start = 0.0f;
    std::vector<int> slots, types, cursors;
    int key1 = 0, key2 = 0;
    std::vector<std::u16string> lines;
    std::u16string input;
    int beatmode = 0, noclearframes = 0, room = 0;
    float stepmillis = 0.0f, startti = 0.0f, startti2 = 0.0f, pantime = 0.0f;
};

ShowState Capture()
{
    ShowState s;
    s.scene = current_scene;
    s.scene_start = scene_start_millis;
    s.slots.assign(scene_shader_params, scene_shader_params + 16);
    s.types.assign(scene_shader_param_type, scene_shader_param_type + 16);
    for (int t = 0; t < timeline_trackcount; t++) s.cursors.push_back(timeline_trackindex[t]);
    s.key1 = keyindex;
    s.key2 = keyindex2;
    for (size_t i = 0; i < vector_size(console->lines); i++)
        s.lines.push_back(*(char16_t* const*)vector_get(console->lines, i));
    s.input = console->input;
    s.beatmode = beatmode;
    s.noclearframes = noclearframes;
    s.room = room_texnum;
    s.stepmillis = stepmillis;
    s.startti = startti;
    s.startti2 = startti2;
    s.pantime = pantime;
    return s;
}

void ExpectSame(const ShowState& jump, const ShowState& run)
{
    EXPECT_EQ(jump.scene, run.scene);
    EXPECT_EQ(jump.scene_start, run.scene_start);
    EXPECT_EQ(jump.slots, run.slots);
    EXPECT_EQ(jump.types, run.types);
    EXPECT_EQ(jump.cursors, run.cursors);
    EXPECT_EQ(jump.key1, run.key1);
    EXPECT_EQ(jump.key2, run.key2);
    EXPECT_EQ(jump.lines, run.lines);
    EXPECT_EQ(jump.input, run.input);
    EXPECT_EQ(jump.beatmode, run.beatmode);
    EXPECT_EQ(jump.noclearframes, run.noclearframes);
    EXPECT_EQ(jump.room, run.room);
    EXPECT_EQ(jump.stepmillis, run.stepmillis);
    EXPECT_EQ(jump.startti, run.startti);
    EXPECT_EQ(jump.startti2, run.startti2);
    EXPECT_EQ(jump.pantime, run.pantime);
}

// The state of a process that has just finished loading.
void StartOfRun()
{
    srand(1);
    current_scene = 0;
    scene_start_millis = 0.0f;
    millis = 0.0f;
    ResetTyping();
    ResetShaderParams();
    beatmode = -1;
    noclearframes = 0;
    room_texnum = 0;
    stepmillis = startti = startti2 = pantime = 0.0f;
}

int Progress()
{
    int n = keyindex + keyindex2;
    for (int t = 0; t < timeline_trackcount; t++) n += timeline_trackindex[t];
    return n;
}

// One logic step of the show, repeated as the idle callback repeats it
// until nothing more happens at this clock.
void LogicAt(float clock)
{
    millis = clock;
    for (;;) {
        int before = Progress();
        int scene = current_scene;
        demo_playlist();
        scene_logic[current_scene](0.0f);
        UpdateShaderParams();
        if (Progress() == before && current_scene == scene) return;
    }
}

// Frame k of the running scene, drawn at scene_start + k / 60 s: the
// per-frame state of the scene moves on.
void DrawFrame(float t)
{
    if (current_scene == 5) StepEyeBeat();
    if (current_scene == 7) StepLogoClock(t - scene_start_millis);
}

// Plays the straight run from 0 and records the state at each time of
// `times` (ascending, whole milliseconds): the logic has run at that clock,
// and every frame before it has been drawn.
std::vector<ShowState> StraightRun(const std::vector<int>& times)
{
    StartOfRun();
    std::vector<ShowState> states;
    size_t next = 0;
    int scene = 0;
    long frame = 0;
    for (int c = 0; next < times.size(); c++) {
        LogicAt((float)c);
        if (current_scene != scene) {
            scene = current_scene;
            frame = 0;
        }
        if (c == times[next]) {
            states.push_back(Capture());
            next++;
        }
        // The frames whose time falls within this millisecond see its clock.
        for (;;) {
            float t = (float)((double)scene_start_millis + (double)frame * 1000.0 / 60.0);
            if (!(t < (float)(c + 1))) break;
            DrawFrame(t);
            frame++;
        }
    }
    return states;
}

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
        ExpectSame(Capture(), run[i]);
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
