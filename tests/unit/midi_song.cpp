// The production's song and mapping file as make_music writes them: the
// timing facts the show relies on, and the eye scene's slots when the real
// loader, parser and driver play the whole song.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/show/playlist.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/params.h"
#include "engine/timeline/timeline.h"
#include "tests/unit/midi_testing.h"
#include "tools/lib/midi_song.h"

namespace {

class MidiSong : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        midiPath = MidiTempPath("music.mid");
        mappingPath = MidiTempPath("mapping.txt");
        ASSERT_TRUE(WriteSongMIDI(midiPath.c_str()));
        ASSERT_TRUE(WriteSongMapping(mappingPath.c_str()));
    }
    static std::string midiPath, mappingPath;
};
std::string MidiSong::midiPath, MidiSong::mappingPath;

TEST_F(MidiSong, TimingTracksAndInstruments)
{
    MIDI_FILE* mf = midiFileOpen(midiPath.c_str());
    ASSERT_NE(mf, nullptr);
    EXPECT_EQ(midiFileGetPPQN(mf), 384);
    ASSERT_EQ(midiReadGetNumTracks(mf), 7);
    MIDI_MSG msg;
    midiReadInitMessage(&msg);

    std::map<std::string, int> channelOf, programOf;
    std::map<std::string, DWORD> firstNoteOn;
    bool tempoAtZero = false;
    int kicksOnEyeBeats = 0;
    for (int t = 0; t < 7; t++) {
        std::string name;
        DWORD last = 0;
        int lastMeta = -1;
        while (midiReadGetNextMessage(mf, t, &msg)) {
            last = msg.dwAbsPos;
            lastMeta = msg.iType == msgMetaEvent ? msg.MsgData.MetaEvent.iType : -1;
            if (lastMeta == metaTrackName) name.assign(msg.data + 3, msg.data + msg.iMsgSize);
            if (lastMeta == metaSetTempo && msg.dwAbsPos == 0)
                tempoAtZero = Hex(msg.data, msg.iMsgSize) == "ff5103071a00";  // 465408 us
            if (msg.iType == msgSetProgram) programOf[name] = msg.MsgData.ChangeProgram.iProgram;
            if (msg.iType == msgNoteOn) {
                channelOf[name] = msg.MsgData.NoteOn.iChannel;
                if (!firstNoteOn.count(name)) firstNoteOn[name] = msg.dwAbsPos;
                // The eye scene's beats: 406 to 567.
                DWORD beat = msg.dwAbsPos / 384;
                if (name == "drums" && msg.MsgData.NoteOn.iNote == 36 && msg.dwAbsPos % 384 == 0 &&
                    beat >= 406 && beat < 567)
                    kicksOnEyeBeats++;
            }
        }
        EXPECT_LE(name.size(), 8u) << name;
        // Every track ends at 319999.5 ms, just before the show's end.
        EXPECT_EQ(lastMeta, metaEndSequence) << name;
        EXPECT_EQ(last, 264026u) << name;
    }
    midiReadFreeMessage(&msg);
    midiFileClose(mf);

    EXPECT_TRUE(tempoAtZero);
    EXPECT_EQ(kicksOnEyeBeats, 567 - 406);
    EXPECT_EQ(channelOf["drums"], 10);
    EXPECT_EQ(channelOf["bass"], 2);
    EXPECT_EQ(channelOf["accent"], 5);
    EXPECT_EQ(programOf["bass"], 38);
    EXPECT_EQ(programOf["pad"], 89);
    EXPECT_EQ(programOf["lead"], 81);
    EXPECT_EQ(firstNoteOn["accent"], 0u);  // the driver's first noteon line marks the music's start
}

TEST_F(MidiSong, TheEyeSceneSlotsFollowTheSong)
{
    testing::internal::CaptureStdout();
    LoadMIDIEventList(midiPath.c_str());
    ParseMIDITimeline(mappingPath.c_str());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("MIDI track #5 (\"accent\") maps to shader param 0, type: trig\n"
                       "MIDI track #6 (\"flash\") maps to shader param 1, type: param\n"),
              std::string::npos)
        << log;
    ASSERT_EQ(mapping_count, 2);

    // Play the song as the frame loop would: several logic steps per
    // millisecond step of the clock. Along the way, for every bar of the eye
    // scene, note whether slot 0 read the beat (65) and slot 1 the flash
    // (127); and for every row, how many passes in a row stopped above it
    // while its next event was due.
    const float eyeStart = 188737, eyeEnd = 264000;
    // Bar b of the eye scene starts at beat 406 + 4b, due (as the driver
    // sees it) at that many ticks times 1.212, truncated.
    auto barStart = [](int b) { return (long long)((406 + 4 * b) * 384 * 1.212); };
    int eyeBars = 0;
    while (barStart(eyeBars) < (long long)eyeEnd) eyeBars++;  // the last one cut by the scene's end
    std::vector<bool> barHas65(eyeBars), barHas127(eyeBars);
    float first65 = -1, last65 = -1, first127 = -1, last127 = -1;
    bool purpleBeat = false;
    int held[2] = {0, 0}, longestHold[2] = {0, 0};
    testing::internal::CaptureStdout();
    for (int ms = 0; ms <= 321000; ms += 2) {
        millis = float(ms);
        for (int i = 0; i < 4; i++) {
            bool due[2];
            int before[2];
            for (int r = 0; r < 2; r++) {
                int t = mapping_tracknum[r];
                before[r] = timeline_trackindex[t];
                due[r] = before[r] < timeline_tracklength[t] &&
                         (long long)(timeline[t][before[r]].dwAbsPos * 1.212) <= (long long)millis;
            }
            UpdateShaderParams();
            for (int r = 0; r < 2; r++) {
                bool stopped = due[r] && timeline_trackindex[mapping_tracknum[r]] == before[r];
                held[r] = stopped ? held[r] + 1 : 0;
                longestHold[r] = std::max(longestHold[r], held[r]);
            }
        }
        bool beat = scene_shader_params[0] == 65 && scene_shader_param_type[0] == 0;
        bool purple = scene_shader_params[1] == 127 && scene_shader_param_type[1] == 1;
        if (beat && first65 < 0) first65 = millis;
        if (beat) last65 = millis;
        if (purple && first127 < 0) first127 = millis;
        if (purple) last127 = millis;
        purpleBeat = purpleBeat || (beat && purple);
        if (millis >= barStart(0) && millis < eyeEnd) {
            int b = 0;
            while (b + 1 < eyeBars && barStart(b + 1) <= (long long)millis) b++;
            barHas65[b] = barHas65[b] || beat;
            barHas127[b] = barHas127[b] || purple;
        }
    }
    std::string driverLog = testing::internal::GetCapturedStdout();

    // The accent's first note is logged within the first logic steps.
    EXPECT_EQ(driverLog.substr(0, driverLog.find('\n')), "track #5, len 634, pos 6: dwAbsPos: 0 (millis: 2) -> noteon: 74");
    // The first eye beat is at beat 406, 188955.6 ms; the slots react to it at once.
    EXPECT_GE(first65, eyeStart);
    EXPECT_LE(first65, 188958);
    EXPECT_LT(last65, eyeEnd);
    EXPECT_GE(first127, eyeStart);
    EXPECT_LE(first127, 188958);
    EXPECT_LT(last127, eyeEnd);
    EXPECT_TRUE(purpleBeat);
    // Every bar of the eye scene has its beat, every other bar its flash
    // (the last, one-beat bar has none), and no row waits for the rows above
    // it for more than one pass.
    for (int b = 0; b < eyeBars; b++) {
        EXPECT_TRUE(barHas65[b]) << "bar " << b;
        EXPECT_EQ(barHas127[b], b % 2 == 0 && b < eyeBars - 1) << "bar " << b;
    }
    EXPECT_EQ(longestHold[0], 0);
    EXPECT_LE(longestHold[1], 1);
    // At the end every mapped track is exhausted.
    EXPECT_EQ(timeline_trackindex[5], timeline_tracklength[5]);
    EXPECT_EQ(timeline_trackindex[6], timeline_tracklength[6]);
}

}  // namespace
