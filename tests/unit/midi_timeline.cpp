// The timeline store and LoadMIDIEventList: the log, names, lengths, stored
// records, and files larger than the store. The store is global: every test
// starts from the store as the program starts, so each stands alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/timeline/timeline.h"
#include "tests/unit/midi_testing.h"

namespace {

// Runs the loader with stdout captured and hands back the printed text, so a test can compare the
// log word for word. The loaded tracks stay in the global store for the caller to check.
std::string Load(const std::string& path)
{
    testing::internal::CaptureStdout();
    LoadMIDIEventList(path.c_str());
    return testing::internal::GetCapturedStdout();
}

// The store's names, lengths, count and cursors as the program starts, read
// before any test runs.
struct StoreStart {
    char names[TIMELINE_TRACKS][TIMELINE_NAME_SIZE];
    int lengths[TIMELINE_TRACKS];
    int count;
    int cursors[TIMELINE_TRACKS];
};
// Filled during static initialization, before main runs the tests. Each copy takes its size from
// StoreStart, so the dimensions there must match the store's own arrays; a larger one would read
// past them.
const StoreStart kStart = [] {
    StoreStart s;
    memcpy(s.names, timeline_trackname, sizeof s.names);
    memcpy(s.lengths, timeline_tracklength, sizeof s.lengths);
    s.count = timeline_trackcount;
    memcpy(s.cursors, timeline_trackindex, sizeof s.cursors);
    return s;
}();

// SetUp puts back the names, lengths, count and cursors but not the records in timeline. A test
// may therefore look only at records its own load has stored, below timeline_tracklength.
struct MidiTimeline : testing::Test {
    void SetUp() override
    {
        memcpy(timeline_trackname, kStart.names, sizeof kStart.names);
        memcpy(timeline_tracklength, kStart.lengths, sizeof kStart.lengths);
        timeline_trackcount = kStart.count;
        memcpy(timeline_trackindex, kStart.cursors, sizeof kStart.cursors);
    }
};

TEST_F(MidiTimeline, AnUnreadableFileLeavesTheStoreAsItWas)
{
    // The values before loading.
    EXPECT_EQ(timeline_trackname[0][0], '\xff');
    // Track 0 starts with the one-byte name 0xFF and length -1, while track 1 starts with zeros. A
    // load that cleared the store before failing would show up in the checks on track 0 below.
    EXPECT_EQ(timeline_trackname[0][1], 0);
    EXPECT_EQ(timeline_trackname[1][0], 0);
    EXPECT_EQ(timeline_tracklength[0], -1);
    EXPECT_EQ(timeline_tracklength[1], 0);
    EXPECT_EQ(timeline_trackcount, 0);

    // The log ends in "success" even when nothing could be read, so the text cannot tell a failed
    // load from a good one; the store has to be checked as well.
    for (const std::string& path : {MidiTempPath("missing.mid"), MidiTempPath("")}) {
        EXPECT_EQ(Load(path), "--- VORNAK ENGINE: LoadMIDIEventList(\"" + path + "\")\n"
                              "--- VORNAK ENGINE: LoadMIDIEventList() success\n");
    }
    std::string notMidi = MidiTempPath("not.mid");
    // Sixteen bytes are enough for the 14-byte MIDI header, so it is the wrong tag that is tested
    // here and not a short file.
    WriteBytes(notMidi, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Load(notMidi), "--- VORNAK ENGINE: LoadMIDIEventList(\"" + notMidi + "\")\n"
                             "--- VORNAK ENGINE: LoadMIDIEventList() success\n");
    EXPECT_EQ(timeline_trackcount, 0);
    EXPECT_EQ(timeline_tracklength[0], -1);
    EXPECT_EQ(timeline_trackname[0][0], '\xff');
}

TEST_F(MidiTimeline, ThreeTracksWithAnEmptyMiddleTrack)
{
    std::string path = MidiTempPath("three.mid");
    WriteBytes(path, SmfFile({
        // Two name events, the last one of nine characters.
        {0x00, 0xFF, 0x03, 0x05, 'f', 'i', 'r', 's', 't', 0x00, 0xFF, 0x03, 0x09, 'c', 'o', 'n', 'd', 'u', 'c',
         't', 'o', 'r', 0x00, 0xFF, 0x51, 0x03, 0x07, 0x1A, 0x00, 0x00, 0xFF, 0x2F, 0x00},
        {0x00, 0xFF, 0x2F, 0x00},
        // A two-character name followed by non-zero bytes, running status
        // and system exclusive.
        {0x00, 0xFF, 0x03, 0x02, 'a', 'b', 0x10, 0x91, 0x24, 0x64, 0x81, 0x00, 0x24, 0x00, 0x00, 0xF0, 0x02,
         0x01, 0xF7, 0x00, 0xFF, 0x2F, 0x00},
    }));
    // Each name event writes its own line and the later one replaces the earlier, cut to eight
    // characters. Track 1 has no name event and writes only its length, which counts the
    // end-of-track event.
    EXPECT_EQ(Load(path), "--- VORNAK ENGINE: LoadMIDIEventList(\"" + path + "\")\n"
                          "track #0, name = \"first\"\n"
                          "track #0, name = \"conducto\"\n"
                          "track length: 4\n"
                          "track length: 1\n"
                          "track #2, name = \"ab\"\n"
                          "track length: 5\n"
                          "--- VORNAK ENGINE: LoadMIDIEventList() success\n");
    EXPECT_EQ(timeline_trackcount, 3);
    EXPECT_EQ(timeline_tracklength[0], 4);
    EXPECT_EQ(timeline_tracklength[1], 1);
    EXPECT_EQ(timeline_tracklength[2], 5);
    EXPECT_STREQ(timeline_trackname[0], "conducto");
    EXPECT_STREQ(timeline_trackname[1], "");  // no name event: kept as it was
    // MIDI text carries a length and no terminator. Copying past the length would add the next
    // bytes, 0x10 and 0x91, to "ab".
    EXPECT_STREQ(timeline_trackname[2], "ab");

    // Stored records keep their values; their pointers are cleared.
    const MIDI_MSG& on = timeline[2][1];
    EXPECT_EQ(on.iType, msgNoteOn);
    EXPECT_EQ(on.dwAbsPos, 16u);
    EXPECT_EQ(on.MsgData.NoteOn.iNote, 36);
    // Channels are stored counting from 1: status 0x91 has 1 in its low four bits and gives
    // channel 2.
    EXPECT_EQ(on.MsgData.NoteOn.iChannel, 2);
    const MIDI_MSG& implied = timeline[2][2];
    // This event has no status byte of its own, so its type is found in iImpliedMsg. Its delta
    // 0x81 0x00 is 1 * 128 + 0 = 128, which puts it at 16 + 128 = 144. With volume 0 it still
    // counts as a Note On.
    EXPECT_TRUE(implied.bImpliedMsg);
    EXPECT_EQ(implied.iImpliedMsg, msgNoteOn);
    EXPECT_EQ(implied.dwAbsPos, 144u);
    EXPECT_EQ(implied.MsgData.NoteOn.iVolume, 0);
    EXPECT_EQ(timeline[2][3].iType, msgSysEx1);
    EXPECT_EQ(timeline[2][3].MsgData.SysEx.pData, nullptr);
    EXPECT_EQ(timeline[2][0].MsgData.MetaEvent.Data.Text.pData, nullptr);
    // 0x071A00 is 465408 microseconds per quarter note. 60000000 / 465408 is about 128.9, and the
    // fraction is dropped.
    EXPECT_EQ(timeline[0][2].MsgData.MetaEvent.Data.Tempo.iBPM, 128);
    EXPECT_EQ(timeline[2][4].MsgData.MetaEvent.iType, metaEndSequence);
    for (int t = 0; t < 3; t++)
        for (int i = 0; i < timeline_tracklength[t]; i++) EXPECT_EQ(timeline[t][i].data, nullptr);
}

TEST_F(MidiTimeline, FilesLargerThanTheStoreAreCutToFit)
{
    // 70 tracks; the first holds 100005 events.
    Bytes big;
    // The program number carries the low seven bits of the event's index, so a stored record shows
    // which event it came from. With the end of track the count is 100005, five more than a track
    // keeps.
    for (int i = 0; i < 100004; i++) big.insert(big.end(), {0x00, 0xC0, BYTE(i & 0x7F)});
    big.insert(big.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<Bytes> tracks(70, Bytes{0x00, 0xFF, 0x03, 0x01, 'x', 0x00, 0xFF, 0x2F, 0x00});
    tracks[0] = big;
    std::string path = MidiTempPath("big.mid");
    WriteBytes(path, SmfFile(tracks));

    std::string log = Load(path);
    EXPECT_NE(log.find("LoadMIDIEventList: the file has 70 tracks, the timeline keeps the first 64\n"),
              std::string::npos);
    EXPECT_NE(log.find("LoadMIDIEventList: track #0 has more than 100000 events, the rest are left out\n"
                       "track length: 100000\n"),
              std::string::npos);
    // The closing log line must follow track 63 directly, which shows that the tracks left out
    // write nothing.
    EXPECT_NE(log.find("track #63, name = \"x\"\ntrack length: 2\n--- VORNAK ENGINE"), std::string::npos);
    EXPECT_EQ(log.find("track #64"), std::string::npos);
    EXPECT_EQ(timeline_trackcount, 64);
    EXPECT_EQ(timeline_tracklength[0], 100000);
    // The last record kept is event 99999, with program 99999 & 0x7F = 31. The end-of-track event
    // is among those left out, so a stored track need not finish with one.
    EXPECT_EQ(timeline[0][99999].MsgData.ChangeProgram.iProgram, 99999 & 0x7F);
    EXPECT_EQ(timeline_tracklength[63], 2);
}

}  // namespace
