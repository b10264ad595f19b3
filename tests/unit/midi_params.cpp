// The shader parameter driver: event times, one event per row per call,
// the pass ending at the first row that waits, what each row writes, and
// slots outside the table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/show/playlist.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/params.h"
#include "engine/timeline/timeline.h"

namespace {

MIDI_MSG Event(DWORD tick, tMIDI_MSG type)
{
    MIDI_MSG m;
    memset(&m, 0, sizeof m);
    m.iType = type;
    m.dwAbsPos = tick;
    return m;
}
MIDI_MSG NoteOn(DWORD tick, int note, int velocity = 100)
{
    MIDI_MSG m = Event(tick, msgNoteOn);
    m.MsgData.NoteOn.iNote = note;
    m.MsgData.NoteOn.iVolume = velocity;
    return m;
}
MIDI_MSG NoteOff(DWORD tick, int note)
{
    MIDI_MSG m = Event(tick, msgNoteOff);
    m.MsgData.NoteOff.iNote = note;
    return m;
}
MIDI_MSG Control(DWORD tick, int controller, int value)
{
    MIDI_MSG m = Event(tick, msgSetParameter);
    m.MsgData.NoteParameter.iControl = tMIDI_CC(controller);
    m.MsgData.NoteParameter.iParam = value;
    return m;
}

// The slots and the row count as the program starts, read before any test
// runs; every test starts from them.
struct StartValues {
    int params[16];
    int types[16];
    int rows;
};
const StartValues kStart = [] {
    StartValues s;
    memcpy(s.params, scene_shader_params, sizeof s.params);
    memcpy(s.types, scene_shader_param_type, sizeof s.types);
    s.rows = mapping_count;
    return s;
}();

class MidiParams : public testing::Test {
protected:
    void SetUp() override
    {
        for (int t = 0; t < TIMELINE_TRACKS; t++) timeline_tracklength[t] = 0;
        memset(timeline_trackindex, 0, sizeof timeline_trackindex);
        mapping_count = kStart.rows;
        memcpy(scene_shader_params, kStart.params, sizeof kStart.params);
        memcpy(scene_shader_param_type, kStart.types, sizeof kStart.types);
    }
    void Track(int t, std::vector<MIDI_MSG> events)
    {
        for (size_t i = 0; i < events.size(); i++) timeline[t][i] = events[i];
        timeline_tracklength[t] = int(events.size());
    }
    void Row(int slot, int track, int type)
    {
        mapping_paramnum[mapping_count] = slot;
        mapping_tracknum[mapping_count] = track;
        mapping_type[mapping_count] = type;
        mapping_count++;
    }
    // One pass at the given clock; its log.
    std::string Step(float ms)
    {
        millis = ms;
        testing::internal::CaptureStdout();
        UpdateShaderParams();
        return testing::internal::GetCapturedStdout();
    }
    std::pair<int, int> Slot(int s) { return {scene_shader_params[s], scene_shader_param_type[s]}; }
};

TEST_F(MidiParams, SlotsStartWithTheirInitialValuesAndNoRowsDriveNothing)
{
    EXPECT_EQ(kStart.rows, 0);
    EXPECT_EQ(kStart.params[0], -1);
    EXPECT_EQ(kStart.types[0], -1);
    for (int s = 1; s < 16; s++) {
        EXPECT_EQ(kStart.params[s], 0) << s;
        EXPECT_EQ(kStart.types[s], 0) << s;
    }
    Track(0, {NoteOn(0, 60)});
    EXPECT_EQ(Step(100000.0f), "");
    EXPECT_EQ(timeline_trackindex[0], 0);
    EXPECT_EQ(memcmp(scene_shader_params, kStart.params, sizeof kStart.params), 0);
    EXPECT_EQ(memcmp(scene_shader_param_type, kStart.types, sizeof kStart.types), 0);
}

TEST_F(MidiParams, AnEventIsDueAtItsTickTimes1212TruncatedAgainstTheTruncatedClock)
{
    Track(0, {NoteOn(10, 60)});  // due at 12 ms
    Row(3, 0, 0);
    Step(11.99f);
    EXPECT_EQ(timeline_trackindex[0], 0);
    EXPECT_EQ(Slot(3), std::make_pair(0, 0));
    Step(12.0f);
    EXPECT_EQ(timeline_trackindex[0], 1);
    EXPECT_EQ(Slot(3), std::make_pair(60, 0));
}

TEST_F(MidiParams, ATriggerShowsTheNoteUntilTheTracksNextEvent)
{
    Track(0, {NoteOn(0, 36), NoteOff(100, 36)});
    Row(0, 0, 0);
    EXPECT_EQ(Step(0.0f), "track #0, len 2, pos 1: dwAbsPos: 0 (millis: 0) -> noteon: 36\n");
    EXPECT_EQ(Slot(0), std::make_pair(36, 0));
    EXPECT_EQ(Step(120.9f), "");
    EXPECT_EQ(Slot(0), std::make_pair(36, 0));
    EXPECT_EQ(Step(121.0f), "");  // 100 x 1.212 = 121.2
    EXPECT_EQ(Slot(0), std::make_pair(-1, 0));
    Step(5000.0f);  // exhausted: the slot keeps its value
    EXPECT_EQ(Slot(0), std::make_pair(-1, 0));
    EXPECT_EQ(timeline_trackindex[0], 2);
}

TEST_F(MidiParams, WhatEachRowWrites)
{
    MIDI_MSG silent = NoteOn(0, 72, 0);
    MIDI_MSG implied = NoteOn(0, 73);
    implied.iType = msgNoteOff;  // the type to act on is the implied one
    implied.bImpliedMsg = TRUE;
    implied.iImpliedMsg = msgNoteOn;
    Track(1, {Control(0, 74, 64), NoteOn(0, 60), Event(0, msgSetProgram), Control(0, 7, 127)});
    Track(2, {silent, implied, Control(0, 7, 99), Event(0, msgMetaEvent)});
    Row(1, 1, 1);
    Row(2, 2, 0);
    std::pair<int, int> expected[][2] = {
        {{64, 1}, {72, 0}},   // controller value whatever the controller; velocity 0 is still a note
        {{-1, 1}, {73, 0}},   // a note on a parameter row; running status
        {{-1, 1}, {-1, 0}},   // a program change; a controller on a trigger row
        {{127, 1}, {-1, 0}},  // a meta event
    };
    for (auto& e : expected) {
        Step(0.0f);
        EXPECT_EQ(Slot(1), e[0]);
        EXPECT_EQ(Slot(2), e[1]);
    }
}

TEST_F(MidiParams, OneEventPerRowPerCallAndThePassStopsAtTheFirstRowThatWaits)
{
    Track(0, {NoteOn(8251, 50)});  // due at 10000 ms
    Track(1, {NoteOn(0, 40), NoteOff(0, 40), NoteOn(0, 41)});
    Row(4, 0, 0);
    Row(5, 1, 0);
    for (int i = 0; i < 10; i++) Step(9999.9f);
    EXPECT_EQ(timeline_trackindex[1], 0);  // held back by row 0
    Step(10000.0f);
    EXPECT_EQ(Slot(4), std::make_pair(50, 0));
    EXPECT_EQ(timeline_trackindex[1], 1);
    EXPECT_EQ(Slot(5), std::make_pair(40, 0));
    // Row 0 is exhausted now: row 1 catches up one event per call.
    Step(10000.0f);
    EXPECT_EQ(Slot(5), std::make_pair(-1, 0));
    Step(10000.0f);
    EXPECT_EQ(Slot(5), std::make_pair(41, 0));
    EXPECT_EQ(timeline_trackindex[1], 3);
}

TEST_F(MidiParams, RowsShareTracksAndSlots)
{
    Track(0, {NoteOn(0, 40), NoteOn(0, 41), NoteOn(0, 42), NoteOn(0, 43)});
    Track(1, {NoteOn(0, 50)});
    Track(2, {Control(0, 1, 99)});
    Row(2, 0, 0);
    Row(3, 0, 0);  // the same track: the two rows take its events in turn
    Row(6, 1, 0);
    Row(6, 2, 1);  // the same slot: the later row writes last
    Step(0.0f);
    EXPECT_EQ(Slot(2), std::make_pair(40, 0));
    EXPECT_EQ(Slot(3), std::make_pair(41, 0));
    EXPECT_EQ(Slot(6), std::make_pair(99, 1));
    Step(0.0f);
    EXPECT_EQ(Slot(2), std::make_pair(42, 0));
    EXPECT_EQ(Slot(3), std::make_pair(43, 0));
}

TEST_F(MidiParams, SlotsOutsideTheTableAreNeverWritten)
{
    Track(0, {NoteOn(0, 60), Control(0, 1, 5), NoteOn(0, 61)});
    Row(16, 0, 0);
    Row(-1, 0, 1);
    Row(1000000, 0, 0);
    int before[16], typesBefore[16];
    memcpy(before, scene_shader_params, sizeof before);
    memcpy(typesBefore, scene_shader_param_type, sizeof typesBefore);
    std::string log = Step(0.0f);
    EXPECT_EQ(timeline_trackindex[0], 3);  // every row consumed its event
    EXPECT_NE(log.find("-> noteon: 61"), std::string::npos);
    EXPECT_EQ(memcmp(before, scene_shader_params, sizeof before), 0);
    EXPECT_EQ(memcmp(typesBefore, scene_shader_param_type, sizeof typesBefore), 0);
}

TEST_F(MidiParams, ASeekLeavesWhatAStraightRunLeaves)
{
    // Row 0's events fall due at 10 and 20 ms, row 1's at 15 ms. A run's
    // passes at 15 ms stop at row 0, which waits for 20 ms: row 1 gets its
    // event only then. A seek must not hand it over earlier.
    Track(0, {NoteOn(9, 50), NoteOn(17, 51)});
    Track(1, {NoteOn(13, 60), NoteOff(13, 60), NoteOn(40, 61)});
    Row(4, 0, 0);
    Row(5, 1, 0);
    for (float t : {0.0f, 12.0f, 15.0f, 19.9f, 20.0f, 48.5f, 100.0f}) {
        SCOPED_TRACE(t);
        ResetShaderParams();
        EXPECT_EQ(memcmp(scene_shader_params, kStart.params, sizeof kStart.params), 0);
        EXPECT_EQ(memcmp(scene_shader_param_type, kStart.types, sizeof kStart.types), 0);
        EXPECT_EQ(timeline_trackindex[0] + timeline_trackindex[1], 0);
        for (float c = 0.0f; c < t; c += 1.0f)
            for (int i = 0; i < 4; i++) Step(c);
        for (int i = 0; i < 4; i++) Step(t);
        std::vector<int> run(scene_shader_params, scene_shader_params + 16);
        int cursors[2] = {timeline_trackindex[0], timeline_trackindex[1]};

        // From a state ahead of t, and from the start: the same.
        SeekShaderParams(100.0f);
        SeekShaderParams(t);
        EXPECT_EQ(std::vector<int>(scene_shader_params, scene_shader_params + 16), run);
        EXPECT_EQ(timeline_trackindex[0], cursors[0]);
        EXPECT_EQ(timeline_trackindex[1], cursors[1]);
    }
    SeekShaderParams(15.0f);
    EXPECT_EQ(timeline_trackindex[1], 0);
    EXPECT_EQ(Slot(5), std::make_pair(0, 0));
}

TEST_F(MidiParams, ClocksAndTimesAtTheEdges)
{
    Track(0, {NoteOn(0, 60), NoteOn(0xFFFFFFFFu, 61)});
    Row(7, 0, 0);
    Step(NAN);
    Step(-1.5f);  // truncated to -1: before tick 0
    EXPECT_EQ(timeline_trackindex[0], 0);
    Step(-0.5f);  // truncated to 0
    EXPECT_EQ(timeline_trackindex[0], 1);
    Step(320000.0f);  // the last event lies about 60 days ahead
    Step(INFINITY);
    EXPECT_EQ(timeline_trackindex[0], 2);
    EXPECT_EQ(Slot(7), std::make_pair(61, 0));

    // A track with no events, or the -1 length track 0 has before loading.
    timeline_tracklength[1] = -1;
    Row(8, 1, 0);
    Step(1e9f);
    EXPECT_EQ(timeline_trackindex[1], 0);
}

}  // namespace
