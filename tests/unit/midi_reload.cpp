// Reloading the mapping file and the MIDI file while the show runs: a file
// that is bad in any way (cut short, no MIDI file, a row or a track that does
// not fit) leaves the timeline and the mapping table exactly as they were; a
// good one replaces them and the rows follow their tracks by name. Nothing is
// printed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/timeline/mapping.h"
#include "engine/timeline/timeline.h"
#include "tests/unit/midi_testing.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

Bytes Name(const std::string& name)
{
    Bytes event = {0x00, 0xFF, 0x03, uint8_t(name.size())};
    event.insert(event.end(), name.begin(), name.end());
    return event;
}
const Bytes END = {0x00, 0xFF, 0x2F, 0x00};

// A track: its name, its events (delta time first), end of track.
Bytes Track(const std::string& name, const Bytes& events)
{
    return Cat({name.empty() ? Bytes() : Name(name), events, END});
}

// The song start-up loads: a conductor track, a drum track, a controller track.
Bytes SongA()
{
    return SmfFile({Track("conduct", {}),
                    Track("accent", {0x00, 0x99, 36, 100, 0x64, 0x89, 36, 0}),
                    Track("flash", {0x0A, 0xB0, 7, 64})});
}

// The same tracks in another order, longer, with a new one and one without a name.
Bytes SongB()
{
    return SmfFile({Track("conduct", {}),
                    Track("flash", {0x00, 0xB0, 7, 99, 0x10, 0xB0, 7, 12}),
                    Track("", {0x00, 0x90, 60, 1}),
                    Track("accent", {0x00, 0x99, 38, 90, 0x10, 0x89, 38, 0, 0x10, 0x99, 40, 90})});
}

std::string WriteFile(const std::string& name, const std::string& text)
{
    std::string path = MidiTempPath(name);
    WriteBytes(path, Bytes(text.begin(), text.end()));
    return path;
}

std::string WriteSong(const std::string& name, const Bytes& bytes)
{
    std::string path = MidiTempPath(name);
    WriteBytes(path, bytes);
    return path;
}

// Everything a reload may change, as text: each track's name, length and
// events, the tracks after the last (they must be empty), and the rows.
std::string Describe()
{
    std::string s = "tracks " + std::to_string(timeline_trackcount) + "\n";
    for (int t = 0; t < timeline_trackcount + 2; t++) {
        s += "#" + std::to_string(t) + " \"" + timeline_trackname[t] + "\" length " +
             std::to_string(timeline_tracklength[t]) + ":";
        for (int i = 0; i < timeline_tracklength[t]; i++) {
            const MIDI_MSG& m = timeline[t][i];
            s += " " + std::to_string(m.dwAbsPos) + "/" + std::to_string(int(m.iType));
            if (m.data) s += "/pointer!";
        }
        s += "\n";
    }
    for (int r = 0; r < mapping_count; r++)
        s += "row " + std::to_string(mapping_paramnum[r]) + "," + mapping_trackname[r] + "," +
             (mapping_type[r] ? "param" : "trig") + " -> #" + std::to_string(mapping_tracknum[r]) + "\n";
    return s;
}

class MidiReload : public testing::Test {
protected:
    std::string mapping;

    // The state start-up leaves: song A and a mapping of its two tracks.
    void SetUp() override
    {
        memset(timeline_trackname, 0, sizeof timeline_trackname);
        timeline_trackname[0][0] = '\xff';
        memset(timeline_tracklength, 0, sizeof timeline_tracklength);
        timeline_trackcount = 0;
        mapping = WriteFile("mapping.txt", "0,accent,trig\n1,flash,param\n");
        CaptureStdout();
        LoadMIDIEventList(WriteSong("a.mid", SongA()).c_str());
        ParseMIDITimeline(mapping.c_str());
        GetCapturedStdout();
        ASSERT_EQ(mapping_count, 2);
    }

    // Reloads quietly; false when anything was printed.
    bool Quietly(const std::function<bool()>& reload, bool* printed)
    {
        CaptureStdout();
        bool ok = reload();
        *printed = !GetCapturedStdout().empty();
        return ok;
    }
};

TEST_F(MidiReload, AGoodMidiFileReplacesTheTracksAndTheRowsFollowTheirNames)
{
    for (int t = 0; t < 3; t++) timeline_trackindex[t] = 1;
    std::string error, old = Describe();
    bool printed = true;
    ASSERT_TRUE(Quietly([&] { return ReloadMIDIEventList(WriteSong("b.mid", SongB()).c_str(), nullptr, &error); },
                        &printed))
        << error;
    EXPECT_FALSE(printed);
    EXPECT_EQ(error, "");
    EXPECT_EQ(Describe(), "tracks 4\n"
                          "#0 \"conduct\" length 2: 0/255 0/255\n"
                          "#1 \"flash\" length 4: 0/255 0/176 16/176 16/255\n"
                          "#2 \"\" length 2: 0/144 0/255\n"
                          "#3 \"accent\" length 5: 0/255 0/144 16/128 32/144 32/255\n"
                          "#4 \"\" length 0:\n"
                          "#5 \"\" length 0:\n"
                          "row 0,accent,trig -> #3\n"
                          "row 1,flash,param -> #1\n");
    for (int t = 0; t < 3; t++) EXPECT_EQ(timeline_trackindex[t], 1) << "the caller moves the read positions";

    // Back to the shorter song: the fourth track is emptied.
    ASSERT_TRUE(ReloadMIDIEventList(MidiTempPath("a.mid").c_str(), nullptr, &error)) << error;
    EXPECT_EQ(Describe(), old);
}

TEST_F(MidiReload, ABadMidiFileKeepsTheTimelineAndTheTable)
{
    std::vector<Bytes> many(65, Track("x", {}));
    Bytes big;
    for (int i = 0; i < 100000; i++) big.insert(big.end(), {0x00, 0xC0, uint8_t(i & 0x7F)});
    const struct {
        const char* name;
        Bytes bytes;  // empty: no file at all
        std::string error;
    } cases[] = {
        {"no file", {}, "cannot open " + MidiTempPath("bad.mid")},
        {"a text file", Bytes{'h', 'e', 'l', 'l', 'o', ',', ' ', 'M', 'I', 'D', 'I', '\n', '!', '!'},
         MidiTempPath("bad.mid") + " is no MIDI file"},
        {"a track a row names is missing", SmfFile({Track("conduct", {}), Track("accent", {})}),
         "no track named \"flash\" (mapping row 2)"},
        {"a track renamed", SmfFile({Track("accent", {}), Track("flush", {})}),
         "no track named \"flash\" (mapping row 2)"},
        {"more tracks than the store", SmfFile(many), "the file has 65 tracks, more than the 64 the timeline keeps"},
        {"more events than a track of the store", SmfFile({Track("accent", big), Track("flash", {})}),
         "track #0 has more than 100000 events, more than the timeline keeps"},
    };
    std::string old = Describe();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = MidiTempPath("bad.mid");
        remove(path.c_str());
        if (!c.bytes.empty()) WriteBytes(path, c.bytes);
        std::string error;
        bool printed = true;
        EXPECT_FALSE(Quietly([&] { return ReloadMIDIEventList(path.c_str(), nullptr, &error); }, &printed));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(printed);
        EXPECT_EQ(Describe(), old);
    }
}

// A file still being written, or cut short, reads as fewer or shorter tracks
// without the reader failing: every length short of the whole file must be
// refused.
TEST_F(MidiReload, EveryCutShortFileIsRefused)
{
    Bytes song = SongB();
    std::string path = MidiTempPath("cut.mid"), old = Describe();
    for (size_t size = 0; size < song.size(); size++) {
        SCOPED_TRACE(size);
        WriteBytes(path, Bytes(song.begin(), song.begin() + size));
        std::string error;
        EXPECT_FALSE(ReloadMIDIEventList(path.c_str(), nullptr, &error));
        EXPECT_TRUE(error == path + " is no MIDI file" || error.rfind("cut short: track #", 0) == 0) << error;
        ASSERT_EQ(Describe(), old);
    }
    std::string error;
    WriteBytes(path, Cat({song, {0x00, 0x00}}));  // bytes after the last chunk do no harm
    EXPECT_TRUE(ReloadMIDIEventList(path.c_str(), nullptr, &error)) << error;
}

// A track renamed in both files: neither file fits the other one in use,
// so they are read together.
TEST_F(MidiReload, BothFilesTogether)
{
    std::string renamed = WriteSong("renamed.mid", SmfFile({Track("flash", {}), Track("hit", {0x00, 0x99, 36, 1})}));
    std::string newMapping = WriteFile("new-mapping.txt", "2,hit,trig\n1,flash,param\n");
    std::string brokenMapping = WriteFile("broken-mapping.txt", "2,hit,trig\n1,flash\n");
    std::string error, old = Describe();

    EXPECT_FALSE(ReloadMIDIEventList(renamed.c_str(), nullptr, &error));
    EXPECT_EQ(error, "no track named \"accent\" (mapping row 1)");
    EXPECT_FALSE(ReloadMapping(newMapping.c_str(), &error));
    EXPECT_EQ(error, "line 1: no track named \"hit\"");
    EXPECT_FALSE(ReloadMIDIEventList(renamed.c_str(), brokenMapping.c_str(), &error));
    EXPECT_EQ(error, brokenMapping + ": line 2: not a row of three fields (slot,track,type)");
    EXPECT_EQ(Describe(), old);

    bool printed = true;
    EXPECT_TRUE(Quietly([&] { return ReloadMIDIEventList(renamed.c_str(), newMapping.c_str(), &error); }, &printed))
        << error;
    EXPECT_FALSE(printed);
    EXPECT_EQ(Describe(), "tracks 2\n"
                          "#0 \"flash\" length 2: 0/255 0/255\n"
                          "#1 \"hit\" length 3: 0/255 0/144 0/255\n"
                          "#2 \"\" length 0:\n"
                          "#3 \"\" length 0:\n"
                          "row 2,hit,trig -> #1\n"
                          "row 1,flash,param -> #0\n");
}

TEST_F(MidiReload, ABadMappingFileKeepsTheTable)
{
    const struct {
        const char* content;  // null: no file
        std::string error;
    } cases[] = {
        {"0,accent,trig\n1,acent,param\n", "line 2: no track named \"acent\""},
        {"0,accent\n", "line 1: not a row of three fields (slot,track,type)"},
        {"0,accent,trig\n,,,\n", "line 2: not a row of three fields (slot,track,type)"},
        {"16,accent,trig\n", "line 1: slot \"16\" is not a number from 0 to 15"},
        {"-1,accent,trig\n", "line 1: slot \"-1\" is not a number from 0 to 15"},
        {"x,accent,trig\n", "line 1: slot \"x\" is not a number from 0 to 15"},
        {"4x,accent,trig\n", "line 1: slot \"4x\" is not a number from 0 to 15"},
        {"0,accent,tirg\n", "line 1: type \"tirg\" is neither trig nor param"},
        {"0, accent,trig\n", "line 1: no track named \" accent\""},
        {"0,accent,trig\n\n\n1,flash,Param\n", "line 4: type \"Param\" is neither trig nor param"},
        {nullptr, "cannot open " + MidiTempPath("missing.txt")},
    };
    std::string old = Describe();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        std::string path = c.content ? WriteFile("bad-mapping.txt", c.content) : MidiTempPath("missing.txt");
        std::string error;
        bool printed = true;
        EXPECT_FALSE(Quietly([&] { return ReloadMapping(path.c_str(), &error); }, &printed));
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(printed);
        EXPECT_EQ(Describe(), old);
    }
}

TEST_F(MidiReload, AGoodMappingFileReplacesTheTable)
{
    // Blank lines, a carriage return, a last line without a line feed.
    std::string path = WriteFile("good-mapping.txt", "\n1,flash,param\r\n  \n15,accent,trig\n+2,accent,trig");
    std::string error;
    bool printed = true;
    ASSERT_TRUE(Quietly([&] { return ReloadMapping(path.c_str(), &error); }, &printed)) << error;
    EXPECT_FALSE(printed);
    EXPECT_EQ(mapping_count, 3);
    EXPECT_EQ(Describe().substr(Describe().find("row")), "row 1,flash,param -> #2\n"
                                                        "row 15,accent,trig -> #1\n"
                                                        "row 2,accent,trig -> #1\n");
    ASSERT_TRUE(ReloadMapping(WriteFile("empty-mapping.txt", "").c_str(), &error)) << error;
    EXPECT_EQ(mapping_count, 0);
}

}  // namespace
