// The Standard MIDI File reader: decoding, running status, absolute times,
// and malformed files that must neither crash nor read outside the data.
#include <gtest/gtest.h>

#include <cstring>

#include "midi/midifile.h"
#include "tests/unit/midi_testing.h"

namespace {

// Delta time 0, then the end-of-track meta event. The fixtures append it where a track should end
// properly; the malformed ones often leave it out. Its stored size is reported as 3 because sizes
// leave out the delta time.
const Bytes EOT = {0x00, 0xFF, 0x2F, 0x00};

// Every event of every track, with its stored size and "rs" for running status.
std::vector<std::string> ReadAll(const Bytes& file)
{
    std::string path = MidiTempPath("reader.mid");
    WriteBytes(path, file);
    MIDI_FILE* mf = midiFileOpen(path.c_str());
    // A failed open becomes a line of its own, so it differs from a file that opens but yields no
    // events, which gives just its track count.
    if (!mf) return {"unreadable"};
    std::vector<std::string> lines = {"tracks=" + std::to_string(midiReadGetNumTracks(mf))};
    // One record serves all tracks in turn, and it is the record that holds the running status,
    // not the file handle.
    MIDI_MSG msg;
    midiReadInitMessage(&msg);
    // Each track is drained until the reader returns false. That result means either the end of
    // the track or an event that cannot be read, so a malformed fixture shows up as a list that
    // stops early.
    for (int t = 0; t < midiReadGetNumTracks(mf); t++)
        while (midiReadGetNextMessage(mf, t, &msg))
            lines.push_back(std::to_string(t) + " " + std::to_string(msg.dwAbsPos) + " " + DescribeEvent(msg) +
                            " size=" + std::to_string(msg.iMsgSize) + (msg.bImpliedMsg ? " rs" : ""));
    midiReadFreeMessage(&msg);
    // Closing is checked without aborting, since a fatal ASSERT cannot be used in a function that
    // returns a value; the lines still reach the caller.
    EXPECT_TRUE(midiFileClose(mf));
    return lines;
}

// One fixture: the label shown on failure, the file's bytes, and the exact lines ReadAll must
// return, beginning with the track count.
struct ReaderCase {
    const char* name;
    Bytes file;
    std::vector<std::string> events;
};

// Some expected values worked out: the delta bytes 83 FF 7F are 3 x 16384 + 127 x 128 + 127 =
// 65535, so the event after tick 224 lies at 65759. Tempo 07A120 is 500000 microseconds per
// quarter note, 120 bpm; the one-byte tempo 07 is padded to 070000, or 458752, which truncates to
// 130. Pitch bytes 00 40 give 64 x 128 - 8192 = 0. Key 130 is 128 for flats plus 2, and 67 is 64
// for minor plus 3 sharps. Under running status the size drops by the missing status byte.
const ReaderCase READER_CASES[] = {
    {"running status within a track, velocity-0 Note On stays a Note On",
     SmfFile({Cat({{0x00, 0x93, 0x3C, 0x64, 0x00, 0x3E, 0x64, 0x60, 0x3C, 0x00}, EOT})}),
     {"tracks=1", "0 0 note_on ch=3 note=60 vel=100 size=3", "0 0 note_on ch=3 note=62 vel=100 size=2 rs",
      "0 96 note_on ch=3 note=60 vel=0 size=2 rs", "0 96 meta type=47 data= size=3"}},
    {"pitch wheel extremes",
     SmfFile({Cat({{0x00, 0xE2, 0x00, 0x40, 0x00, 0x7F, 0x7F, 0x00, 0xE2, 0x00, 0x00}, EOT})}),
     {"tracks=1", "0 0 pitch ch=2 pitch=0 size=3", "0 0 pitch ch=2 pitch=8191 size=2 rs",
      "0 0 pitch ch=2 pitch=-8192 size=3", "0 0 meta type=47 data= size=3"}},
    {"tempo and key signatures",
     SmfFile({Cat({{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x59, 0x02, 0xFE, 0x00,
                    0x00, 0xFF, 0x59, 0x02, 0x03, 0x01, 0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00}, EOT})}),
     {"tracks=1", "0 0 meta type=81 data=07a120 bpm=120 size=6", "0 0 meta type=89 data=fe00 key=130 size=5",
      "0 0 meta type=89 data=0301 key=67 size=5", "0 0 meta type=81 data=000000 bpm=0 size=6",
      "0 0 meta type=47 data= size=3"}},
    {"header longer than six bytes: the first track follows it",
     SmfFile({Cat({{0x00, 0x90, 0x3C, 0x64}, EOT})}, 384, 1, {0xAA, 0xBB, 0xCC, 0xDD}),
     {"tracks=1", "0 0 note_on ch=0 note=60 vel=100 size=3", "0 0 meta type=47 data= size=3"}},
    {"a track of only the end-of-track event", SmfFile({EOT}), {"tracks=1", "0 0 meta type=47 data= size=3"}},
    {"absolute positions are sums of deltas",
     SmfFile({Cat({{0x00, 0x90, 0x3C, 0x64, 0x60, 0x80, 0x3C, 0x00, 0x81, 0x00, 0x90, 0x3E, 0x64, 0x83, 0xFF,
                    0x7F, 0x80, 0x3E, 0x00}, EOT})}),
     {"tracks=1", "0 0 note_on ch=0 note=60 vel=100 size=3", "0 96 note_off ch=0 note=60 size=3",
      "0 224 note_on ch=0 note=62 vel=100 size=3", "0 65759 note_off ch=0 note=62 size=3",
      "0 65759 meta type=47 data= size=3"}},
    {"every channel message",
     SmfFile({Cat({{0x00, 0xA1, 0x3C, 0x22, 0x00, 0xB1, 0x07, 0x64, 0x00, 0xC1, 0x51, 0x00, 0xD1, 0x30,
                    0x00, 0x30}, EOT})}),
     {"tracks=1", "0 0 polytouch ch=1 note=60 val=34 size=3", "0 0 cc ch=1 ctrl=7 val=100 size=3",
      "0 0 program ch=1 prog=81 size=2", "0 0 aftertouch ch=1 val=48 size=2",
      "0 0 aftertouch ch=1 val=48 size=1 rs", "0 0 meta type=47 data= size=3"}},
    {"meta events",
     SmfFile({Cat({{0x00, 0xFF, 0x00, 0x02, 0x01, 0x02, 0x00, 0xFF, 0x21, 0x01, 0x03,
                    0x00, 0xFF, 0x54, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08,
                    0x00, 0xFF, 0x7F, 0x03, 0x00, 0x20, 0x7F, 0x00, 0xFF, 0x10, 0x01, 0x55,
                    0x00, 0xFF, 0x01, 0x02, 'h', 'i'}, EOT})}),
     {"tracks=1", "0 0 meta type=0 data=0102 seq=258 size=5", "0 0 meta type=33 data=03 port=3 size=4",
      "0 0 meta type=84 data=0102030405 smpte=1:2:3:4:5 size=8", "0 0 meta type=88 data=06031808 sig=6/8 size=7",
      "0 0 meta type=127 data=00207f size=6", "0 0 meta type=16 data=55 size=4", "0 0 meta type=1 data=6869 size=5",
      "0 0 meta type=47 data= size=3"}},
    {"system exclusive, both forms",
     SmfFile({Cat({{0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7, 0x10, 0xF7, 0x02, 0x01, 0x02}, EOT})}),
     {"tracks=1", "0 0 sysex data=7e09 size=5", "0 16 sysex data=0102 size=4", "0 16 meta type=47 data= size=3"}},
    {"meta events shorter than their fields read the missing bytes as 0",
     SmfFile({Cat({{0x00, 0xFF, 0x51, 0x01, 0x07, 0x00, 0xFF, 0x59, 0x00, 0x00, 0xFF, 0x58, 0x01, 0x05,
                    0x00, 0xFF, 0x58, 0x04, 0x04, 0x17, 0x18, 0x08}, EOT})}),
     {"tracks=1", "0 0 meta type=81 data=07 bpm=130 size=4", "0 0 meta type=89 data= key=0 size=3",
      "0 0 meta type=88 data=05 sig=5/1 size=4", "0 0 meta type=88 data=04171808 sig=4/0 size=7",
      "0 0 meta type=47 data= size=3"}},
    // Sequencers write running status across meta and system-exclusive
    // events: it continues the last channel message, channel included.
    {"running status after a meta event",
     SmfFile({Cat({{0x00, 0x93, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x01, 0x41, 0x10, 0x3E, 0x64, 0x00, 0xFF, 0x2F,
                    0x00}})}),
     {"tracks=1", "0 0 note_on ch=3 note=60 vel=100 size=3", "0 0 meta type=1 data=41 size=4",
      "0 16 note_on ch=3 note=62 vel=100 size=2 rs", "0 16 meta type=47 data= size=3"}},
    {"running status after system-exclusive events of both forms",
     SmfFile({Cat({{0x00, 0xB2, 0x07, 0x64, 0x00, 0xF0, 0x01, 0xF7, 0x08, 0x0A, 0x40, 0x00, 0xF7, 0x01, 0x01,
                    0x00, 0x0B, 0x20}, EOT})}),
     {"tracks=1", "0 0 cc ch=2 ctrl=7 val=100 size=3", "0 0 sysex data= size=3",
      "0 8 cc ch=2 ctrl=10 val=64 size=2 rs", "0 8 sysex data=01 size=3", "0 8 cc ch=2 ctrl=11 val=32 size=2 rs",
      "0 8 meta type=47 data= size=3"}},
    {"system common and real-time bytes are read with their wire sizes",
     SmfFile({Cat({{0x00, 0xF2, 0x01, 0x02, 0x00, 0xF8, 0x00, 0xF1, 0x05, 0x00, 0x90, 0x3C, 0x64}, EOT})}),
     {"tracks=1", "0 0 system status=f2 size=3", "0 0 system status=f8 size=1", "0 0 system status=f1 size=2",
      "0 0 note_on ch=0 note=60 vel=100 size=3", "0 0 meta type=47 data= size=3"}},

    // Malformed files: the track ends at the first event that cannot be read.
    {"an event cut off by the end of its track",
     SmfFile({{0x00, 0x90, 0x3C, 0x64, 0x00, 0x90, 0x3C}}), {"tracks=1", "0 0 note_on ch=0 note=60 vel=100 size=3"}},
    {"a delta time cut off by the end of its track",
     SmfFile({{0x00, 0x90, 0x3C, 0x64, 0x81}}), {"tracks=1", "0 0 note_on ch=0 note=60 vel=100 size=3"}},
    {"a meta event with no type byte", SmfFile({{0x00, 0xFF}}), {"tracks=1"}},
    {"a meta length past the end of the data",
     SmfFile({{0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x41}}), {"tracks=1"}},
    {"a system-exclusive length past the end of the data", SmfFile({{0x00, 0xF0, 0x7F, 0x01}}), {"tracks=1"}},
    {"running status at a track's start", SmfFile({Cat({{0x00, 0x3C, 0x64}, EOT})}), {"tracks=1"}},
    {"running status after a meta event with no channel message before it",
     SmfFile({Cat({{0x00, 0xFF, 0x01, 0x01, 0x41, 0x00, 0x3C, 0x64}, EOT})}),
     {"tracks=1", "0 0 meta type=1 data=41 size=4"}},
    {"a chunk length past the end of the file is cut at the end",
     Cat({SmfFile({}, 384, 1, {}, 1), TrackChunk(Cat({{0x00, 0x90, 0x3C, 0x64}, EOT}), 100000)}),
     {"tracks=1", "0 0 note_on ch=0 note=60 vel=100 size=3", "0 0 meta type=47 data= size=3"}},
    {"a header length past the end of the file: every track is empty",
     Cat({{'M', 'T', 'h', 'd'}, BE(0xFFFFFFF0u, 4), BE(1, 2), BE(2, 2), BE(384, 2), TrackChunk(EOT)}),
     {"tracks=2"}},
    {"more tracks declared than present: the missing ones are empty",
     SmfFile({Cat({{0x00, 0x90, 0x3C, 0x64}, EOT})}, 384, 1, {}, 3),
     {"tracks=3", "0 0 note_on ch=0 note=60 vel=100 size=3", "0 0 meta type=47 data= size=3"}},
    {"more than 256 tracks declared: 256 are read", SmfFile({EOT}, 384, 1, {}, 300),
     {"tracks=256", "0 0 meta type=47 data= size=3"}},
};

TEST(MidiReader, DecodesTheTableOfFixtures)
{
    for (const ReaderCase& c : READER_CASES) {
        SCOPED_TRACE(c.name);
        // The whole lists are compared, so an extra event read after a malformed one fails the
        // case just as a missing event does. The check does not abort, and the remaining fixtures
        // still run.
        EXPECT_EQ(ReadAll(c.file), c.events);
    }
}

TEST(MidiReader, OpenRefusesWhatIsNoMidiFile)
{
    std::string path = MidiTempPath("bad.mid");
    // An empty file, a tag cut short, a full 14-byte header whose only fault is its tag, and a
    // correct tag with 13 bytes, one short of a full header.
    const Bytes refused[] = {{}, {'M', 'T', 'h'}, {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 1, 0x80},
                             {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 1}};
    // Each round overwrites the same path, and the byte count in the message tells which entry
    // failed. A refused open returns null, so there is no handle to close.
    for (const Bytes& b : refused) {
        WriteBytes(path, b);
        EXPECT_EQ(midiFileOpen(path.c_str()), nullptr) << b.size() << " bytes";
    }
    // A path that cannot be opened, a directory and a null path all give the same null result as
    // bad content.
    EXPECT_EQ(midiFileOpen(MidiTempPath("missing.mid").c_str()), nullptr);
    EXPECT_EQ(midiFileOpen(MidiTempPath("").c_str()), nullptr);  // a directory
    EXPECT_EQ(midiFileOpen(nullptr), nullptr);
}

TEST(MidiReader, HeaderFieldsAndInvalidArguments)
{
    std::string path = MidiTempPath("header.mid");
    // Two tracks under format 0, with 96 ticks per quarter note: values unlike the 384 and 1 that
    // the null-handle checks below expect, so a getter that returned its fallback would be caught
    // here.
    WriteBytes(path, SmfFile({EOT, EOT}, 96, 0));
    MIDI_FILE* mf = midiFileOpen(path.c_str());
    ASSERT_NE(mf, nullptr);
    EXPECT_EQ(midiFileGetPPQN(mf), 96);
    EXPECT_EQ(midiFileGetVersion(mf), 0);
    EXPECT_EQ(midiReadGetNumTracks(mf), 2);

    // After initialisation the record owns no buffer. Reading fills it, and midiReadFreeMessage
    // must bring the pointer back to null, as checked after the reads.
    MIDI_MSG msg;
    midiReadInitMessage(&msg);
    EXPECT_EQ(msg.data, nullptr);
    EXPECT_EQ(msg.data_sz, 0u);
    EXPECT_FALSE(msg.bImpliedMsg);
    // Valid track numbers here are 0 and 1, so -1 and 2 lie just outside either end.
    EXPECT_FALSE(midiReadGetNextMessage(mf, -1, &msg));
    EXPECT_FALSE(midiReadGetNextMessage(mf, 2, &msg));
    EXPECT_FALSE(midiReadGetNextMessage(nullptr, 0, &msg));
    // The refused calls above must not have used up anything: track 1 still delivers its single
    // event.
    EXPECT_TRUE(midiReadGetNextMessage(mf, 1, &msg));
    EXPECT_FALSE(midiReadGetNextMessage(mf, 1, &msg));  // exhausted after its end-of-track event
    // Asking again after the end stays false; the read position neither wraps nor moves on to
    // other data.
    EXPECT_FALSE(midiReadGetNextMessage(mf, 1, &msg));
    midiReadFreeMessage(&msg);
    EXPECT_EQ(msg.data, nullptr);
    EXPECT_TRUE(midiFileClose(mf));

    // Without a handle the getters answer with fixed defaults, 384 ticks and format 1, while the
    // track count is 0, so a loop over the tracks does nothing. Closing null reports failure.
    EXPECT_EQ(midiFileGetPPQN(nullptr), 384);
    EXPECT_EQ(midiFileGetVersion(nullptr), 1);
    EXPECT_EQ(midiReadGetNumTracks(nullptr), 0);
    EXPECT_FALSE(midiFileClose(nullptr));
}

TEST(MidiReader, PointersAndRawBytes)
{
    std::string path = MidiTempPath("pointers.mid");
    // Five events in one track: a note, a second note under running status, a track name, a
    // sequencer-specific event and a system-exclusive event. They are read in this order below, so
    // each check depends on the reads before it.
    WriteBytes(path, SmfFile({Cat({{0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E, 0x50, 0x00, 0xFF, 0x03, 0x02, 'a', 'b',
                                    0x00, 0xFF, 0x7F, 0x02, 0x01, 0x02, 0x00, 0xF0, 0x02, 0x11, 0xF7}, EOT})}));
    MIDI_FILE* mf = midiFileOpen(path.c_str());
    ASSERT_NE(mf, nullptr);
    MIDI_MSG msg;
    midiReadInitMessage(&msg);

    ASSERT_TRUE(midiReadGetNextMessage(mf, 0, &msg));
    // The raw bytes start at the status byte; the delta time is not among them.
    EXPECT_EQ(Hex(msg.data, msg.iMsgSize), "903c64");
    ASSERT_TRUE(midiReadGetNextMessage(mf, 0, &msg));  // running status: only the data bytes
    EXPECT_EQ(Hex(msg.data, msg.iMsgSize), "3e50");
    EXPECT_EQ(msg.iImpliedMsg, msgNoteOn);
    // Channels in the record count from 1: status 0x90 gives 1 here, though DescribeEvent prints
    // the same channel as ch=0.
    EXPECT_EQ(msg.iLastMsgChnl, 1);

    ASSERT_TRUE(midiReadGetNextMessage(mf, 0, &msg));  // track name: text inside the file's data
    EXPECT_EQ(msg.MsgData.MetaEvent.iType, metaTrackName);
    // The length is given explicitly because the name has no terminator of its own in the file.
    EXPECT_EQ(memcmp(msg.MsgData.MetaEvent.Data.Text.pData, "ab", 2), 0);
    // For a meta event the raw bytes also cover 0xFF, the type and the length byte, so two
    // characters of text make five bytes.
    EXPECT_EQ(Hex(msg.data, msg.iMsgSize), "ff03026162");

    ASSERT_TRUE(midiReadGetNextMessage(mf, 0, &msg));
    // This size counts the payload alone, without the three bytes in front of it.
    EXPECT_EQ(msg.MsgData.MetaEvent.Data.Sequencer.iSize, 2);
    EXPECT_EQ(Hex(msg.MsgData.MetaEvent.Data.Sequencer.pData, 2), "0102");

    ASSERT_TRUE(midiReadGetNextMessage(mf, 0, &msg));  // sysex: the record's own copy
    // Both pointers name one buffer, so the system-exclusive bytes last only as long as the
    // record's data: midiReadFreeMessage ends them.
    EXPECT_EQ(msg.MsgData.SysEx.pData, msg.data);
    // Unlike the sequencer size above, this one counts everything: 0xF0, the length byte, the data
    // byte and the closing 0xF7.
    EXPECT_EQ(msg.MsgData.SysEx.iSize, 4);
    EXPECT_EQ(Hex(msg.data, 4), "f00211f7");
    // Meta and system-exclusive events leave the running status alone.
    EXPECT_EQ(msg.iLastMsgType, msgNoteOn);
    EXPECT_EQ(msg.iLastMsgChnl, 1);
    midiReadFreeMessage(&msg);
    midiFileClose(mf);
}

TEST(MidiReader, TracksKeepTheirPositionsAndTheRecordKeepsRunningStatus)
{
    // Track 0 lacks an end-of-track event, so its running status carries
    // into track 1 when one record reads both.
    std::string path = MidiTempPath("tracks.mid");
    // Only the first event carries a status byte, 0x95. The second event of track 0 and the sole
    // event of track 1 consist of a delta time and two data bytes.
    WriteBytes(path, SmfFile({{0x00, 0x95, 0x3C, 0x64, 0x10, 0x3D, 0x64}, {0x20, 0x3E, 0x64}}));
    MIDI_FILE* mf = midiFileOpen(path.c_str());
    ASSERT_NE(mf, nullptr);
    MIDI_MSG msg;
    midiReadInitMessage(&msg);
    ASSERT_TRUE(midiReadGetNextMessage(mf, 0, &msg));
    // Reading switches to track 1 before track 0 is finished, to show that the file keeps a
    // separate read position for each track.
    ASSERT_TRUE(midiReadGetNextMessage(mf, 1, &msg));
    EXPECT_EQ(DescribeEvent(msg), "note_on ch=5 note=62 vel=100");
    // Track 1 counts from its own start: its delta of 0x20 is not added to anything read from
    // track 0.
    EXPECT_EQ(msg.dwAbsPos, 0x20u);
    // Back on track 0 the reader resumes at the second event. Its tick, 0x10, is lower than the
    // one just read from track 1, so positions in one record need not rise when tracks are mixed.
    ASSERT_TRUE(midiReadGetNextMessage(mf, 0, &msg));
    EXPECT_EQ(DescribeEvent(msg), "note_on ch=5 note=61 vel=100");
    EXPECT_EQ(msg.dwAbsPos, 0x10u);
    midiReadFreeMessage(&msg);

    // A fresh record has no running status: track 1 cannot be read.
    MIDI_FILE* again = midiFileOpen(path.c_str());
    // The same variable is initialised anew before the second handle reads with it, so no status
    // from the first pass is left in it. The first handle is still open at this point.
    midiReadInitMessage(&msg);
    // The track's first byte after the delta is 0x3E, a data byte, and with no earlier status
    // there is no event type to give it.
    EXPECT_FALSE(midiReadGetNextMessage(again, 1, &msg));
    midiReadFreeMessage(&msg);
    midiFileClose(again);
    midiFileClose(mf);
}

}  // namespace
