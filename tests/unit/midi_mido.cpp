// Cross-checks the MIDI library against an independent implementation,
// Python's mido (Debian's python3-mido): files mido writes (with running
// status) read identically through our reader, and files our writer makes
// read identically in mido.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "midi/midifile.h"
#include "tests/unit/midi_testing.h"

namespace {

TEST(MidiMido, FilesWrittenByMidoReadIdentically)
{
    std::string path = MidiTempPath("by-mido.mid");
    std::vector<std::string> mido = RunMido("write", path);
    // An empty or nearly empty listing could match on almost nothing, so the length is required
    // before the line-by-line comparison.
    ASSERT_GT(mido.size(), 400u);
    EXPECT_EQ(DescribeFile(path), mido);

    // The fixture exercises running status (mido writes it for repeated
    // status bytes).
    MIDI_FILE* mf = midiFileOpen(path.c_str());
    ASSERT_NE(mf, nullptr);
    MIDI_MSG msg;
    midiReadInitMessage(&msg);
    // bImpliedMsg adds 1 for each event of track 1 stored without a status byte.
    int implied = 0;
    while (midiReadGetNextMessage(mf, 1, &msg)) implied += msg.bImpliedMsg;
    EXPECT_GE(implied, 3);
    midiReadFreeMessage(&msg);
    midiFileClose(mf);
}

TEST(MidiMido, FilesWrittenByOurWriterReadIdenticallyInMido)
{
    std::string path = MidiTempPath("by-writer.mid");
    MIDI_FILE* mf = midiFileCreate(path.c_str(), TRUE);
    ASSERT_NE(mf, nullptr);
    midiFileSetPPQN(mf, 96);
    midiTrackAddText(mf, 0, textTrackName, "conduct");
    midiSongAddTempo(mf, 0, 129);
    midiSongAddSimpleTimeSig(mf, 0, 7, 8);
    midiSongAddKeySig(mf, 0, keyAFlatMin);
    midiSongAddSMPTEOffset(mf, 0, 0, 1, 2, 3, 4);
    midiTrackAddRest(mf, 0, 1536, FALSE);
    midiSongAddKeySig(mf, 0, keyEMaj);
    midiSongAddTempo(mf, 0, 60);

    midiTrackAddText(mf, 1, textTrackName, "lead");
    midiSongAddMIDIPort(mf, 1, 1);
    midiTrackAddProgramChange(mf, 1, 81);
    midiTrackAddControlChange(mf, 1, ccPan, 0);
    for (int i = 0; i < 40; i++) {
        // Even steps last 288 ticks and odd ones 192, three and two quarter notes at 96 ticks
        // each; pitches run from 40 to 79.
        midiTrackAddNote(mf, 1, 40 + i, (i % 2) ? 192 : 288, 20 + i, TRUE, FALSE);
        // Steps 0, 5 to 35 give wheel values from -8192 up to 5808, inside the signed 14-bit
        // range.
        if (i % 5 == 0) midiTrackSetPitchWheel(mf, 1, i * 400 - 8192);
    }
    midiTrackSetKeyPressure(mf, 1, 50, 60);
    midiTrackChangeKeyPressure(mf, 1, 70);
    // The second byte is the length: it counts the five bytes after it, the closing 0xF7 included.
    const BYTE sysex[] = {0xF0, 0x05, 0x43, 0x10, 0x4C, 0x00, 0xF7};
    midiTrackAddRaw(mf, 1, sizeof sysex, sysex, TRUE, 5);
    midiTrackAddText(mf, 1, textLyric, "end");

    midiFileSetTracksDefaultChannel(mf, 9, 10);
    for (int i = 0; i < 64; i++) midiTrackAddNote(mf, 9, 36 + i % 10, 48, 127, FALSE, FALSE);
    // 100000 ticks exceed 16383, the most that two variable-length bytes can hold.
    midiTrackAddRest(mf, 9, 100000, TRUE);
    // The writer must have closed the file before either reader opens it.
    ASSERT_TRUE(midiFileClose(mf));

    std::vector<std::string> ours = DescribeFile(path);
    ASSERT_GT(ours.size(), 200u);
    // Tracks 0, 1 and 9 were used, and the file counts just those three; the gap leaves no empty
    // tracks.
    EXPECT_EQ(ours[0], "format=1 tracks=3 division=96");
    EXPECT_EQ(RunMido("dump", path), ours);
}

}  // namespace
