// The logic step with the real parts behind it: the show's MIDI file and
// mapping, the soundtrack on SDL's dummy driver, the console and the
// recorded typing. It checks the two phases and the order of the four steps
// (music step, playlist, scene logic, parameter driver) through what each
// step leaves behind.
#include <gtest/gtest.h>

#include "audio/audio.h"
#include "engine/console/console.h"
#include "engine/console/typing.h"
#include "engine/music/soundtrack.h"
#include "engine/render/assets.h"
#include "engine/show/frameloop.h"
#include "engine/show/playlist.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/params.h"
#include "engine/timeline/timeline.h"

namespace {

TEST(LogicStep, IdleWhileLoadingThenMusicPlaylistSceneLogicAndDriverInThatOrder)
{
    char name[] = "vornak";
    char* argv[] = {name, nullptr};
    InitGraphics(1, argv);
    console = console_new();
    LoadMIDIEventList("data/music/music.mid");
    ParseMIDITimeline("data/music/mapping.txt");
    InitAudio("data/music/velorinta.mp3");
    ASSERT_GT(mapping_count, 0);
    const int track0 = mapping_tracknum[0];

    // Loading: nothing moves, however often the step runs.
    assets_loaded = false;
    for (int i = 0; i < 5; i++) logic();
    EXPECT_EQ(music_started, -1);
    EXPECT_EQ(millis, 0.0f);
    EXPECT_EQ(current_scene, 0);
    EXPECT_EQ(timeline_trackindex[track0], 0);
    EXPECT_EQ(scene_shader_params[0], -1);
    EXPECT_EQ(console->input[0], 0);

    // Show phase. The stream stands at 150 s (inside scene 3) and the clock
    // holds a stale negative value: a playlist or driver that ran before the
    // music step would see that stale clock and do nothing.
    const QWORD bytes_150s = 150ull * 44100 * 4;
    ASSERT_TRUE(BASS_ChannelSetPosition(music_channel, bytes_150s, BASS_POS_BYTE));
    millis = -1000.0f;
    assets_loaded = true;
    logic();

    EXPECT_EQ(music_started, 1);                 // 1. the music step started playback
    EXPECT_GE(millis, 150000.0f);                //    and read the clock from the position
    EXPECT_LT(millis, 151000.0f);
    EXPECT_EQ(current_scene, 3);                 // 2. the playlist saw the new clock
    EXPECT_EQ(scene_start_millis, millis);
    EXPECT_EQ(console->input[0], keyrec2[0]);    // 3. scene 3's logic ran after the switch,
    EXPECT_EQ(keyindex2, 1);                     //    typing the key due at its time 0
    EXPECT_EQ(timeline_trackindex[track0], 1);   // 4. the driver consumed an event by the new clock
}

}  // namespace
