// Live rows of the mapping file ("slot,midi-in SOURCE,type[,LOW..HIGH]"):
// how they read at start-up and on reload, what a bad one is told, and how
// live MIDI messages then drive the slots beside the file's events.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/show/playlist.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/params.h"
#include "engine/timeline/timeline.h"
#include "tests/unit/midi_testing.h"

namespace {

class LiveMapping : public testing::Test {
protected:
    void SetUp() override
    {
        memset(timeline_trackname, 0, sizeof timeline_trackname);
        memset(timeline_tracklength, 0, sizeof timeline_tracklength);
        strcpy(timeline_trackname[0], "accent");
        timeline_trackcount = 1;
        mapping_count = 0;
        live_row_count = 0;
        ForgetHeldShaderParams();
        ResetShaderParams();
    }

    // Parses content at start-up; the log between the first and last lines.
    std::string Parse(const std::string& content)
    {
        path = MidiTempPath("live-mapping.txt");
        WriteBytes(path, Bytes(content.begin(), content.end()));
        testing::internal::CaptureStdout();
        ParseMIDITimeline(path.c_str());
        std::string out = testing::internal::GetCapturedStdout();
        size_t first = out.find('\n') + 1;
        size_t last = out.rfind("--- VORNAK ENGINE: ParseMIDITimeline() success");
        return out.substr(first, last - first);
    }

    static std::string Rows()
    {
        std::string text;
        for (int r = 0; r < live_row_count; r++) {
            const LiveRow& row = live_rows[r];
            text += std::to_string(row.slot) + " " + std::to_string(row.type) + " ch" + std::to_string(row.channel) +
                    " " + (row.controller == LIVE_NOTES ? "notes" : "cc" + std::to_string(row.controller)) + " " +
                    std::to_string(row.low) + ".." + std::to_string(row.high) + "\n";
        }
        return text;
    }

    std::string path;
};

TEST_F(LiveMapping, RowsReadQuietlyBesideTrackRows)
{
    std::string log = Parse("0,accent,trig\n"
                            "0,midi-in channel 10 notes,trig\n"
                            "1,midi-in notes,param,127..127\r\n"
                            ",,2,,midi-in cc 74,,param\n"
                            "15,midi-in channel 16 cc 0,trig,5..-5\n"
                            "3,midi-in  channel 2   cc 127 ,param,-32768..32767");
    EXPECT_EQ(log, "MIDI track #0 (\"accent\") maps to shader param 0, type: trig\n");
    EXPECT_EQ(mapping_count, 1);
    EXPECT_EQ(Rows(), "0 0 ch10 notes 0..127\n"
                      "1 1 ch0 notes 127..127\n"
                      "2 1 ch0 cc74 0..127\n"
                      "15 0 ch16 cc0 5..-5\n"
                      "3 1 ch2 cc127 -32768..32767\n");
}

TEST_F(LiveMapping, ABadRowIsNamedByFileAndLineAndLeftOut)
{
    const struct {
        const char* row;
        std::string expected;   // what the log and the reload say after "line N: "
    } cases[] = {
        {"16,midi-in notes,trig", "expected a slot from 0 to 15, not \"16\""},
        {" 1,midi-in notes,trig", "expected a slot from 0 to 15, not \" 1\""},
        {"1,midi-in notes,Trig", "expected the type trig or param, not \"Trig\""},
        {"1,midi-in chanel 1 notes,trig", "expected \"notes\" or \"cc N\" in \"midi-in chanel 1 notes\", not \"chanel\""},
        {"1,midi-in channel 17 notes,trig", "expected a channel from 1 to 16 after \"channel\", not \"17\""},
        {"1,midi-in channel notes,trig", "expected a channel from 1 to 16 after \"channel\", not \"notes\""},
        {"1,midi-in cc 128,param", "expected a controller number from 0 to 127 after \"cc\", not \"128\""},
        {"1,midi-in cc,param", "expected a controller number from 0 to 127 after \"cc\", not \"\""},
        {"1,midi-in notes cc 3,param", "expected nothing after the source in \"midi-in notes cc 3\", not \"cc\""},
        {"1,midi-in cc 3,param,0-127", "expected a range LOW..HIGH of numbers from -32768 to 32767, not \"0-127\""},
        {"1,midi-in cc 3,param,0..40000", "expected a range LOW..HIGH of numbers from -32768 to 32767, not \"0..40000\""},
        {"1,midi-in cc 3,param,0..1,x",
         "expected at most four fields in a live row (slot,midi-in ...,type,LOW..HIGH), not \"x\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        std::string log = Parse(std::string("0,midi-in notes,trig\n") + c.row + "\n");
        EXPECT_EQ(log, "ParseMIDITimeline: " + path + ":2: " + c.expected + "; the row is left out\n");
        EXPECT_EQ(live_row_count, 1);

        // The reload refuses the file and keeps the rows in use.
        std::string error;
        EXPECT_FALSE(ReloadMapping(path.c_str(), &error));
        EXPECT_EQ(error, "line 2: " + c.expected);
        EXPECT_EQ(live_row_count, 1);
    }
}

TEST_F(LiveMapping, AReloadReplacesTheLiveRowsAndARereadKeepsThem)
{
    Parse("0,midi-in notes,trig\n");
    std::string path2 = MidiTempPath("live-mapping2.txt");
    std::string content = "0,accent,trig\n4,midi-in cc 7,param,0..10\n";
    WriteBytes(path2, Bytes(content.begin(), content.end()));
    std::string error;
    ASSERT_TRUE(ReloadMapping(path2.c_str(), &error)) << error;
    EXPECT_EQ(mapping_count, 1);
    EXPECT_EQ(Rows(), "4 1 ch0 cc7 0..10\n");

    // A reloaded MIDI file resolves the rows in use again: the live ones stay.
    std::vector<MappingRow> rows;
    ASSERT_TRUE(ResolveMapping(nullptr, {"accent"}, &rows, &error)) << error;
    UseMappingRows(rows);
    EXPECT_EQ(mapping_count, 1);
    EXPECT_EQ(Rows(), "4 1 ch0 cc7 0..10\n");
}

// Slot: value/type, for the slots a case looks at.
std::string Slots(std::initializer_list<int> slots)
{
    std::string text;
    for (int s : slots)
        text += std::to_string(s) + ":" + std::to_string(scene_shader_params[s]) + "/" +
                std::to_string(scene_shader_param_type[s]) + " ";
    return text;
}

TEST_F(LiveMapping, LiveMessagesDriveTheirSlots)
{
    Parse("0,midi-in channel 10 notes,trig\n"
          "1,midi-in channel 10 notes,param,127..127\n"
          "2,midi-in cc 74,param,0..254\n"
          "3,midi-in channel 2 cc 1,param,100..0\n"
          "4,midi-in notes,param\n");
    const struct {
        std::vector<unsigned char> message;
        int written;
        std::string slots;   // slots 0 to 4 after it
    } steps[] = {
        {{0x99, 65, 100}, 3, "0:65/0 1:127/1 2:0/0 3:0/0 4:100/1 "},   // a note on channel 10
        {{0x89, 65, 0}, 3, "0:-1/0 1:-1/1 2:0/0 3:0/0 4:-1/1 "},       // its Note Off
        {{0x99, 36, 1}, 3, "0:36/0 1:127/1 2:0/0 3:0/0 4:1/1 "},
        {{0x99, 36, 0}, 3, "0:-1/0 1:-1/1 2:0/0 3:0/0 4:-1/1 "},       // velocity 0 is a Note Off
        {{0x90, 60, 127}, 1, "0:-1/0 1:-1/1 2:0/0 3:0/0 4:127/1 "},    // channel 1: only the any-channel row
        {{0xB0, 74, 64}, 1, "0:-1/0 1:-1/1 2:128/1 3:0/0 4:127/1 "},   // 64 of 127 into 0..254
        {{0xBF, 74, 127}, 1, "0:-1/0 1:-1/1 2:254/1 3:0/0 4:127/1 "},
        {{0xB1, 1, 127}, 1, "0:-1/0 1:-1/1 2:254/1 3:0/1 4:127/1 "},   // channel 2, upside down
        {{0xB1, 1, 0}, 1, "0:-1/0 1:-1/1 2:254/1 3:100/1 4:127/1 "},
        {{0xB0, 1, 0}, 0, "0:-1/0 1:-1/1 2:254/1 3:100/1 4:127/1 "},   // channel 1: no row hears it
        {{0xE0, 0, 64}, 0, "0:-1/0 1:-1/1 2:254/1 3:100/1 4:127/1 "},  // pitch bend: nothing
        {{0x99, 65}, 0, "0:-1/0 1:-1/1 2:254/1 3:100/1 4:127/1 "},     // cut short: nothing
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.slots);
        EXPECT_EQ(ApplyLiveMIDI(step.message.data(), (int)step.message.size()), step.written);
        EXPECT_EQ(Slots({0, 1, 2, 3, 4}), step.slots);
    }

    // A jump brings the file's state back, and the controllers' positions
    // with it; the notes were moments.
    SeekShaderParams(1000.0f);
    EXPECT_EQ(Slots({0, 1, 2, 3, 4}), "0:-1/-1 1:0/0 2:254/1 3:100/1 4:0/0 ");
    ASSERT_TRUE(SetShaderParam(5, 7, 1));
    EXPECT_FALSE(SetShaderParam(16, 7, 1));
    EXPECT_FALSE(SetShaderParam(-1, 7, 1));
    SeekShaderParams(0.0f);
    EXPECT_EQ(Slots({2, 5}), "2:254/1 5:7/1 ");
    ForgetHeldShaderParams();
    SeekShaderParams(0.0f);
    EXPECT_EQ(Slots({2, 5}), "2:0/0 5:0/0 ");
}

TEST_F(LiveMapping, PositionsAreHeldUntilTheLiveRowsChangeAndTriggersAreNot)
{
    Parse("0,accent,trig\n2,midi-in cc 74,param\n3,midi-in notes,trig\n");
    std::string error;
    const unsigned char knob[] = {0xB0, 74, 100};
    auto hold = [&] {
        ForgetHeldShaderParams();
        ASSERT_EQ(ApplyLiveMIDI(knob, 3), 1);
        ASSERT_TRUE(SetShaderParam(5, 7, 1));
        ASSERT_TRUE(SetShaderParam(6, 9, 0));   // a trigger: a moment
    };
    hold();
    SeekShaderParams(0.0f);
    EXPECT_EQ(Slots({2, 5, 6}), "2:100/1 5:7/1 6:0/0 ");
    // A trigger written over a held position ends the hold.
    ASSERT_TRUE(SetShaderParam(5, 3, 0));
    SeekShaderParams(0.0f);
    EXPECT_EQ(Slots({2, 5}), "2:100/1 5:0/0 ");

    // The mapping edited and reloaded: the positions stay while the live rows
    // are those they came from.
    const struct {
        const char* content;
        bool held;
    } edits[] = {
        {"0,accent,trig\n2,midi-in cc 74,param\n3,midi-in notes,trig\n", true},   // saved unchanged
        {"1,accent,param\n2,midi-in cc 74,param\n3,midi-in notes,trig\n", true},  // a track row edited
        {"0,accent,trig\n2,midi-in cc 74,param,0..10\n3,midi-in notes,trig\n", false},
        {"0,accent,trig\n4,midi-in cc 74,param\n3,midi-in notes,trig\n", false},
        {"0,accent,trig\n2,midi-in cc 74,param\n3,midi-in channel 1 notes,trig\n", false},
        {"0,accent,trig\n2,midi-in cc 74,param\n", false},                          // a live row removed
        {"0,accent,trig\n2,midi-in cc 74,param\n3,midi-in notes,trig\n7,midi-in cc 1,param\n", false},
    };
    std::string edited = MidiTempPath("live-mapping-edited.txt");
    for (const auto& e : edits) {
        SCOPED_TRACE(e.content);
        ASSERT_TRUE(ReloadMapping(path.c_str(), &error)) << error;
        hold();
        WriteBytes(edited, Bytes(e.content, e.content + strlen(e.content)));
        ASSERT_TRUE(ReloadMapping(edited.c_str(), &error)) << error;
        SeekShaderParams(0.0f);
        EXPECT_EQ(Slots({2, 5}), e.held ? "2:100/1 5:7/1 " : "2:0/0 5:0/0 ");
    }

    // The MIDI file read again resolves the same rows: nothing is forgotten.
    ASSERT_TRUE(ReloadMapping(path.c_str(), &error)) << error;
    hold();
    std::vector<MappingRow> again;
    ASSERT_TRUE(ResolveMapping(nullptr, {"accent"}, &again, &error)) << error;
    UseMappingRows(again);
    SeekShaderParams(0.0f);
    EXPECT_EQ(Slots({2, 5}), "2:100/1 5:7/1 ");
}

}  // namespace
