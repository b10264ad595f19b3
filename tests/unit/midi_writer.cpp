// The MIDI file writer: exact bytes, note lengths, pending Note Offs, meta
// events read back through the reader, and refused arguments.
#include <gtest/gtest.h>

#include <string>

#include "midi/midifile.h"
#include "tests/unit/midi_testing.h"

namespace {

// Creates a file, lets fill write into it, closes it and describes it.
template <typename Fill>
std::vector<std::string> WriteAndRead(Fill fill, const char* name = "writer.mid")
{
    std::string path = MidiTempPath(name);
    MIDI_FILE* mf = midiFileCreate(path.c_str(), TRUE);
    // ASSERT_NE cannot be used in a function that returns a value. The failure is recorded here
    // and an empty list returned, so fill does not run on a null handle.
    EXPECT_NE(mf, nullptr);
    if (!mf) return {};
    fill(mf);
    EXPECT_TRUE(midiFileClose(mf));
    // The file must be closed before it is read, because closing writes the Note Offs still
    // pending and the end of each track. The first string describes the header, and each one after
    // it gives an event's track, tick and content.
    return DescribeFile(path);
}

TEST(MidiWriter, OneQuarterNoteIsWrittenByteForByte)
{
    std::string path = MidiTempPath("quarter.mid");
    MIDI_FILE* mf = midiFileCreate(path.c_str(), TRUE);
    ASSERT_NE(mf, nullptr);
    EXPECT_TRUE(midiTrackAddNote(mf, 0, 60, 384, 100, TRUE, FALSE));
    EXPECT_TRUE(midiFileClose(mf));
    // The header holds format 1, one track and 0x0180 = 384 ticks per quarter note. The Note Off
    // comes 384 = 3 * 128 + 0 ticks after the Note On, so its delta takes two bytes, 0x83 0x00.
    // The end of track is added by closing.
    Bytes expected = Cat({{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0x80},
                          TrackChunk({0x00, 0x90, 0x3C, 0x64, 0x83, 0x00, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00})});
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST(MidiWriter, NoteValueCodesBecomeTicksAtTheFileDivision)
{
    // Codes count 384 to the quarter note, so at division 96 they shrink to a quarter: 1536 gives
    // 384 and 256 gives 64. A number that is no known code, such as 100, becomes a quarter note,
    // 96 ticks. With overrideLength the number is taken as ticks unchanged, and 0 is allowed.
    struct {
        int code;
        BOOL overrideLength;
        int ticksAt96;
    } cases[] = {
        {1536, FALSE, 384}, {1152, FALSE, 288}, {768, FALSE, 192}, {576, FALSE, 144}, {384, FALSE, 96},
        {288, FALSE, 72},   {256, FALSE, 64},   {192, FALSE, 48},  {144, FALSE, 36},  {96, FALSE, 24},
        {72, FALSE, 18},    {48, FALSE, 12},    {100, FALSE, 96},  {100, TRUE, 100},  {0, TRUE, 0},
    };
    int n = int(sizeof cases / sizeof cases[0]);
    std::vector<std::string> lines = WriteAndRead([&](MIDI_FILE* mf) {
        // The call returns the division it replaces. It comes before the notes so that their
        // lengths are worked out at 96.
        EXPECT_EQ(midiFileSetPPQN(mf, 96), 384);
        for (int i = 0; i < n; i++)
            EXPECT_TRUE(midiTrackAddNote(mf, i, 60, cases[i].code, 100, TRUE, cases[i].overrideLength));
    });
    ASSERT_EQ(lines.size(), size_t(1 + 3 * n));
    EXPECT_EQ(lines[0], "format=1 tracks=" + std::to_string(n) + " division=96");
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(cases[i].code);
        // Each track: Note On at 0, Note Off at the length, end of track.
        std::string track = std::to_string(i) + " ";
        EXPECT_EQ(lines[2 + 3 * i], track + std::to_string(cases[i].ticksAt96) + " note_off ch=" +
                                        std::to_string(i % 16) + " note=60");
    }
}

TEST(MidiWriter, PendingNoteOffsAreWrittenInOrderOfTheirEnds)
{
    std::vector<std::string> lines = WriteAndRead([](MIDI_FILE* mf) {
        // With FALSE as the sixth argument a note leaves the track's time alone, so these three
        // start together at 0 and their Note Offs wait. TRUE, as in the last call, moves the time
        // on to the note's end.
        EXPECT_TRUE(midiTrackAddNote(mf, 1, 60, 768, 90, FALSE, FALSE));  // ends at 768
        EXPECT_TRUE(midiTrackAddNote(mf, 1, 64, 192, 80, FALSE, FALSE));  // ends at 192
        EXPECT_TRUE(midiTrackAddNote(mf, 1, 67, 384, 70, FALSE, FALSE));  // ends at 384
        EXPECT_TRUE(midiTrackAddRest(mf, 1, 384, FALSE));                  // flushes 64 and 67
        EXPECT_TRUE(midiTrackAddNote(mf, 1, 72, 96, 60, TRUE, FALSE));     // 384 to 480
        // Closing flushes the rest and ends the track after its last note.
    });
    // At tick 384 the Note Off of 67 stands before the Note On of 72: an end that falls exactly on
    // the new time is written before the new event.
    std::vector<std::string> expected = {
        "format=1 tracks=1 division=384",   "0 0 note_on ch=1 note=60 vel=90",
        "0 0 note_on ch=1 note=64 vel=80",  "0 0 note_on ch=1 note=67 vel=70",
        "0 192 note_off ch=1 note=64",      "0 384 note_off ch=1 note=67",
        "0 384 note_on ch=1 note=72 vel=60", "0 480 note_off ch=1 note=72",
        "0 768 note_off ch=1 note=60",      "0 768 meta type=47 data=",
    };
    EXPECT_EQ(lines, expected);
}

TEST(MidiWriter, TheTrackEndsAfterItsLatestNoteAndItsTrailingRest)
{
    // The last pending slot in slot order ends first; the track still ends
    // with the latest note, and a rest after everything is kept.
    std::vector<std::string> lines = WriteAndRead([](MIDI_FILE* mf) {
        // Note 60 takes the first slot and ends at 768, note 62 takes the next and ends at 192.
        // Placing the track's end by the last slot would give 192 and cut off note 60.
        EXPECT_TRUE(midiTrackAddNote(mf, 0, 60, 768, 90, FALSE, FALSE));
        EXPECT_TRUE(midiTrackAddNote(mf, 0, 62, 192, 90, FALSE, FALSE));
        EXPECT_TRUE(midiTrackAddNote(mf, 1, 60, 96, 90, TRUE, FALSE));
        EXPECT_TRUE(midiTrackAddRest(mf, 1, 1536, FALSE));
        // The rest is held back until an event or the close needs it, so the end position is still
        // that of the Note Off, 96. Closing then puts the end of track at 96 + 1536 = 1632.
        EXPECT_EQ(midiTrackGetEndPos(mf, 1), 96);
    });
    std::vector<std::string> expected = {
        "format=1 tracks=2 division=384", "0 0 note_on ch=0 note=60 vel=90", "0 0 note_on ch=0 note=62 vel=90",
        "0 192 note_off ch=0 note=62",    "0 768 note_off ch=0 note=60",     "0 768 meta type=47 data=",
        "1 0 note_on ch=1 note=60 vel=90", "1 96 note_off ch=1 note=60",     "1 1632 meta type=47 data=",
    };
    EXPECT_EQ(lines, expected);
}

TEST(MidiWriter, AnExplicitEndOfTrackStaysTheOneLastEvent)
{
    // Whatever follows an explicit end-of-track event (a rest, a note still
    // sounding, more events, another end) moves the end after it: each track
    // ends with exactly one end-of-track event, at the track's real end.
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*fill)(MIDI_FILE*);
        // The expected events without the header line, which is the same for each case and is put
        // in front by the loop below.
        std::vector<std::string> track;
    };
    const Case cases[] = {
        {"a rest after the end",
         [](MIDI_FILE* mf) {
             EXPECT_TRUE(midiTrackAddProgramChange(mf, 0, 5));
             EXPECT_TRUE(midiSongAddEndSequence(mf, 0));
             EXPECT_TRUE(midiTrackAddRest(mf, 0, 1536, FALSE));
         },
         {"0 0 program ch=0 prog=5", "0 1536 meta type=47 data="}},
        {"a note still sounding at the end",
         [](MIDI_FILE* mf) {
             // The note is still pending when the end is added at tick 0. Closing writes its Note
             // Off at 384 and the end has to move behind it.
             EXPECT_TRUE(midiTrackAddNote(mf, 0, 60, 384, 100, FALSE, FALSE));
             EXPECT_TRUE(midiSongAddEndSequence(mf, 0));
         },
         {"0 0 note_on ch=0 note=60 vel=100", "0 384 note_off ch=0 note=60", "0 384 meta type=47 data="}},
        {"events after the end, text at the end's own time",
         [](MIDI_FILE* mf) {
             // The end uses up the first rest and lands at 96. The text is written at that same
             // tick and pushes the end behind it; the second rest then takes the Program Change,
             // and with it the end, to 96 + 96 = 192.
             EXPECT_TRUE(midiTrackAddRest(mf, 0, 96, FALSE));
             EXPECT_TRUE(midiSongAddEndSequence(mf, 0));
             EXPECT_TRUE(midiTrackAddText(mf, 0, textMarker, "m"));
             EXPECT_TRUE(midiTrackAddRest(mf, 0, 96, FALSE));
             EXPECT_TRUE(midiTrackAddProgramChange(mf, 0, 7));
         },
         {"0 96 meta type=6 data=6d", "0 192 program ch=0 prog=7", "0 192 meta type=47 data="}},
        {"two ends", [](MIDI_FILE* mf) {
             // The first end would stand at 48. The second rest and second end replace it, leaving
             // one at 48 + 48 = 96.
             EXPECT_TRUE(midiTrackAddRest(mf, 0, 48, FALSE));
             EXPECT_TRUE(midiSongAddEndSequence(mf, 0));
             EXPECT_TRUE(midiTrackAddRest(mf, 0, 48, FALSE));
             EXPECT_TRUE(midiSongAddEndSequence(mf, 0));
         },
         {"0 96 meta type=47 data="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected = {"format=1 tracks=1 division=384"};
        expected.insert(expected.end(), c.track.begin(), c.track.end());
        // The cases share the default file name. WriteAndRead creates with overwriting on, so each
        // case replaces the file of the one before.
        EXPECT_EQ(WriteAndRead(c.fill), expected);
    }

    // The first case byte for byte: the end comes once, 1536 ticks (0x8C
    // 0x00) after the Program Change.
    std::string path = MidiTempPath("end-after-rest.mid");
    MIDI_FILE* mf = midiFileCreate(path.c_str(), TRUE);
    ASSERT_NE(mf, nullptr);
    EXPECT_TRUE(midiTrackAddProgramChange(mf, 0, 5));
    EXPECT_TRUE(midiSongAddEndSequence(mf, 0));
    EXPECT_TRUE(midiTrackAddRest(mf, 0, 1536, FALSE));
    EXPECT_TRUE(midiFileClose(mf));
    // Comparing bytes also shows that nothing of the first end event is left behind: the track is
    // one Program Change, one delta and one end.
    Bytes expected = Cat({{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x01, 0x80},
                          TrackChunk({0x00, 0xC0, 0x05, 0x8C, 0x00, 0xFF, 0x2F, 0x00})});
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST(MidiWriter, TheSixtyFifthPendingNoteIsRefused)
{
    std::vector<std::string> lines = WriteAndRead([](MIDI_FILE* mf) {
        // With FALSE the time stays at 0, so each of the 64 notes holds a pending slot until its
        // end at tick 384.
        for (int i = 0; i < 64; i++) EXPECT_TRUE(midiTrackAddNote(mf, 0, i, 384, 100, FALSE, FALSE));
        EXPECT_FALSE(midiTrackAddNote(mf, 0, 100, 384, 100, FALSE, FALSE));
        // Moving on to 384 makes all 64 Note Offs due, which empties the slots for the next note.
        EXPECT_TRUE(midiTrackAddRest(mf, 0, 384, FALSE));  // frees every slot
        EXPECT_TRUE(midiTrackAddNote(mf, 0, 100, 384, 100, TRUE, FALSE));
    });
    // 64 notes on and off, then only the note added after the rest.
    ASSERT_EQ(lines.size(), 1u + 64 + 64 + 2 + 1);
    // The refused note must leave no trace. Had its Note On gone out before the check for a free
    // slot, the count would be 3 and a note would sound without an end.
    int note100 = 0;
    for (const std::string& line : lines) note100 += line.find("note=100") != std::string::npos;
    EXPECT_EQ(note100, 2);
    EXPECT_EQ(lines[129], "0 384 note_on ch=0 note=100 vel=100");
    EXPECT_EQ(lines[130], "0 768 note_off ch=0 note=100");
}

TEST(MidiWriter, CreateWithoutOverwriteLeavesAnExistingFileAlone)
{
    std::string path = MidiTempPath("existing.mid");
    WriteBytes(path, {'k', 'e', 'e', 'p'});
    // Without the overwrite flag an existing file makes the call return null, and the check must
    // come before the file is opened for writing, since that would already empty it.
    EXPECT_EQ(midiFileCreate(path.c_str(), FALSE), nullptr);
    EXPECT_EQ(ReadBytes(path), (Bytes{'k', 'e', 'e', 'p'}));

    MIDI_FILE* mf = midiFileCreate(path.c_str(), TRUE);
    ASSERT_NE(mf, nullptr);
    EXPECT_TRUE(midiFileClose(mf));
    // A file closed without events is the bare 14-byte header with a track count of 0; unused
    // tracks get no chunk.
    EXPECT_EQ(ReadBytes(path), (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0, 0x01, 0x80}));

    std::string fresh = MidiTempPath("fresh.mid");
    // FALSE refuses only an existing file, so this call needs a path where no file exists yet.
    mf = midiFileCreate(fresh.c_str(), FALSE);
    ASSERT_NE(mf, nullptr);
    EXPECT_TRUE(midiFileClose(mf));
    // Missing directories are not created; the call returns null.
    EXPECT_EQ(midiFileCreate(MidiTempPath("no/such/dir.mid").c_str(), TRUE), nullptr);
}

TEST(MidiWriter, MetaAndChannelEventsReadBackThroughTheReader)
{
    // 20000 = 1 * 16384 + 28 * 128 + 32, so the length field of this text needs three bytes, and
    // the text must come back whole.
    std::string longText(20000, 'x');
    std::vector<std::string> lines = WriteAndRead([&](MIDI_FILE* mf) {
        // 60000000 / 120 = 500000 microseconds per quarter note, stored as the three bytes 07 A1
        // 20.
        EXPECT_TRUE(midiSongAddTempo(mf, 0, 120));
        EXPECT_TRUE(midiSongAddSimpleTimeSig(mf, 0, 6, 8));
        // The denominator is stored as a power of two, so 2 becomes 01, and 36 is stored as 0x24.
        // The simple form above fills in 24 and 8 for the last two bytes.
        EXPECT_TRUE(midiSongAddTimeSig(mf, 0, 3, 2, 36, 8));
        EXPECT_TRUE(midiSongAddKeySig(mf, 0, keyEFlatMin));
        EXPECT_TRUE(midiSongAddKeySig(mf, 0, keyCSharpMaj));
        // Minute 60 and frame 25 are out of range and become 0 while the other fields are kept,
        // giving the bytes 01 00 3b 00 07.
        EXPECT_TRUE(midiSongAddSMPTEOffset(mf, 0, 1, 60, 59, 25, 7));  // minutes and frames become 0
        EXPECT_TRUE(midiSongAddMIDIPort(mf, 0, 2));
        EXPECT_TRUE(midiTrackAddRest(mf, 0, 96, FALSE));
        // midiTrackAddText does not use up a pending rest, so both texts stay at 0. The control
        // change is the first event to take it and lands at 96.
        EXPECT_TRUE(midiTrackAddText(mf, 0, textMarker, "mk"));  // at tick 0: the rest stays pending
        EXPECT_TRUE(midiTrackAddText(mf, 0, textLyric, longText.c_str()));
        // 200 & 0x7F = 72. Control values wrap in this way, unlike the pitch wheel below, which
        // stops at its limit.
        EXPECT_TRUE(midiTrackAddControlChange(mf, 0, ccVolume, 200));  // masked to 7 bits
        EXPECT_TRUE(midiTrackAddProgramChange(mf, 0, 81));
        EXPECT_TRUE(midiTrackSetKeyPressure(mf, 0, 60, 33));
        EXPECT_TRUE(midiTrackChangeKeyPressure(mf, 0, 44));
        EXPECT_TRUE(midiTrackSetPitchWheel(mf, 0, -8192));
        EXPECT_TRUE(midiTrackSetPitchWheel(mf, 0, 8191));
        EXPECT_TRUE(midiTrackSetPitchWheel(mf, 0, 99999));  // limited to 8191
        EXPECT_TRUE(midiTrackSetPitchWheel(mf, 0, 0));
        EXPECT_TRUE(midiSongAddEndSequence(mf, 0));  // close adds no second one
    });
    // Meta types are shown in decimal, so 81 is 0x51, the tempo, and 47 is 0x2F, the end of track.
    // Channels are shown counting from 0.
    std::vector<std::string> expected = {
        "format=1 tracks=1 division=384",
        "0 0 meta type=81 data=07a120 bpm=120",
        "0 0 meta type=88 data=06031808 sig=6/8",
        "0 0 meta type=88 data=03012408 sig=3/2",
        "0 0 meta type=89 data=fd01 key=195",
        "0 0 meta type=89 data=0700 key=7",
        "0 0 meta type=84 data=01003b0007 smpte=1:0:59:0:7",
        "0 0 meta type=33 data=02 port=2",
        "0 0 meta type=6 data=6d6b",
        "0 0 meta type=5 data=" + Hex(reinterpret_cast<const uint8_t*>(longText.data()), longText.size()),
        "0 96 cc ch=0 ctrl=7 val=72",
        "0 96 program ch=0 prog=81",
        "0 96 polytouch ch=0 note=60 val=33",
        "0 96 aftertouch ch=0 val=44",
        "0 96 pitch ch=0 pitch=-8192",
        "0 96 pitch ch=0 pitch=8191",
        "0 96 pitch ch=0 pitch=8191",
        "0 96 pitch ch=0 pitch=0",
        "0 96 meta type=47 data=",
    };
    EXPECT_EQ(lines, expected);
}

TEST(MidiWriter, TracksChannelsVersionAndTiming)
{
    std::vector<std::string> lines = WriteAndRead([](MIDI_FILE* mf) {
        // Default channels count from 1 and repeat after 16 tracks: track 5 has 5 + 1 = 6, and
        // track 17 has 17 % 16 + 1 = 2.
        EXPECT_EQ(midiFileGetTracksDefaultChannel(mf, 5), 6);
        EXPECT_EQ(midiFileGetTracksDefaultChannel(mf, 17), 2);
        // A valid channel returns the one it replaces. Channel 17 below is refused with 0 and
        // leaves 10 in place, which is why track 5's events show ch=9.
        EXPECT_EQ(midiFileSetTracksDefaultChannel(mf, 5, 10), 6);
        EXPECT_EQ(midiFileSetTracksDefaultChannel(mf, 5, 17), 0);
        EXPECT_EQ(midiFileSetVersion(mf, 0), 1);
        // Version 3 is not accepted. The call returns 1 and the version stays at 0, as the next
        // line checks.
        EXPECT_EQ(midiFileSetVersion(mf, 3), 1);
        EXPECT_EQ(midiFileGetVersion(mf), 0);
        // Two tracks: format 1 whatever the version; tracks 1-4 close up.
        EXPECT_TRUE(midiTrackAddNote(mf, 0, 60, 200, 100, FALSE, TRUE));
        EXPECT_TRUE(midiTrackAddNote(mf, 5, 36, 48, 100, TRUE, FALSE));
        // Moving the time with a raw event writes the Note Off due on the way first.
        const BYTE cc[] = {0xB0, 0x01, 0x40};
        // The Program Change on track 5 later depends on this call having moved track 0 to tick
        // 300. The Note Off due at 200 must go out first, as events in a track are stored by their
        // distance from the one before.
        EXPECT_TRUE(midiTrackAddRaw(mf, 0, 3, cc, TRUE, 300));
        // Track 5 is behind (at 48): syncing moves it on to 300.
        EXPECT_TRUE(midiFileSyncTracks(mf, 0, 5));
        EXPECT_TRUE(midiTrackAddProgramChange(mf, 5, 1));
    });
    // Track 5 appears as track 1, because the file holds only tracks with events.
    std::vector<std::string> expected = {
        "format=1 tracks=2 division=384",   "0 0 note_on ch=0 note=60 vel=100", "0 200 note_off ch=0 note=60",
        "0 300 cc ch=0 ctrl=1 val=64",      "0 300 meta type=47 data=",         "1 0 note_on ch=9 note=36 vel=100",
        "1 48 note_off ch=9 note=36",       "1 300 program ch=9 prog=1",        "1 300 meta type=47 data=",
    };
    EXPECT_EQ(lines, expected);

    lines = WriteAndRead([](MIDI_FILE* mf) {
        midiFileSetVersion(mf, 0);
        midiTrackAddProgramChange(mf, 3, 5);
    });
    // With a single track in use the chosen version 0 is kept, and track 3 becomes the file's one
    // track.
    EXPECT_EQ(lines[0], "format=0 tracks=1 division=384");
}

TEST(MidiWriter, InvalidArgumentsAreRefused)
{
    std::string path = MidiTempPath("refused.mid");
    MIDI_FILE* mf = midiFileCreate(path.c_str(), TRUE);
    ASSERT_NE(mf, nullptr);
    EXPECT_FALSE(midiSongAddTempo(mf, 0, 0));
    // 60000000 / 3 = 20000000 is above 0xFFFFFF = 16777215. The slowest whole tempo that fits is
    // 4, with 15000000.
    EXPECT_FALSE(midiSongAddTempo(mf, 0, 3));    // more than three bytes of microseconds
    EXPECT_FALSE(midiSongAddTimeSig(mf, 0, 4, 0, 24, 8));
    // The file stores the denominator as an exponent of two, and no exponent gives 3.
    EXPECT_FALSE(midiSongAddTimeSig(mf, 0, 4, 3, 24, 8));  // not a power of two
    EXPECT_FALSE(midiSongAddTimeSig(mf, 0, 4, -4, 24, 8));
    EXPECT_FALSE(midiSongAddTimeSig(mf, 0, 0, 4, 24, 8));
    // 0x70 has its top bit clear, so it is a data byte and no status. The next two types have a
    // variable length, which a call with two data values cannot express.
    EXPECT_FALSE(midiTrackAddMsg(mf, 0, tMIDI_MSG(0x70), 1, 2));
    EXPECT_FALSE(midiTrackAddMsg(mf, 0, msgSysEx1, 1, 2));
    EXPECT_FALSE(midiTrackAddMsg(mf, 0, msgMetaEvent, 1, 2));
    EXPECT_FALSE(midiTrackAddNote(mf, 0, 128, 384, 100, TRUE, FALSE));
    EXPECT_FALSE(midiTrackAddNote(mf, 0, -1, 384, 100, TRUE, FALSE));
    EXPECT_FALSE(midiTrackAddNote(mf, 0, 60, -5, 100, TRUE, TRUE));
    EXPECT_FALSE(midiTrackIncTime(mf, 0, -1, TRUE));
    EXPECT_FALSE(midiTrackAddNote(mf, 256, 60, 384, 100, TRUE, FALSE));
    EXPECT_FALSE(midiTrackAddProgramChange(mf, -1, 1));
    EXPECT_FALSE(midiTrackAddText(mf, 0, tMIDI_TEXT(8), "x"));
    EXPECT_FALSE(midiTrackAddText(mf, 0, textMarker, nullptr));
    EXPECT_FALSE(midiTrackAddRaw(mf, 0, 0, nullptr, FALSE, 0));
    // A division of 0 is refused: the call returns the current 384 and changes nothing.
    EXPECT_EQ(midiFileSetPPQN(mf, 0), 384);
    EXPECT_EQ(midiFileGetPPQN(mf), 384);
    // A track's time never passes what a delta time can hold.
    EXPECT_TRUE(midiTrackIncTime(mf, 0, 0x0FFFFFFF, TRUE));
    EXPECT_FALSE(midiTrackIncTime(mf, 0, 1, TRUE));
    // The track's time would not move here, but the Note Off would fall one tick past the limit,
    // so the note is refused before its Note On is written. A note of length 0 ends at the limit
    // itself and is accepted.
    EXPECT_FALSE(midiTrackAddNote(mf, 0, 60, 1, 100, FALSE, TRUE));
    EXPECT_TRUE(midiTrackAddNote(mf, 0, 60, 0, 100, TRUE, TRUE));
    EXPECT_TRUE(midiFileClose(mf));
    // The end of track stands at the limit, 268435455, so the refused calls have not moved the
    // time.
    EXPECT_EQ(DescribeFile(path).back(), "0 268435455 meta type=47 data=");

    // Null handles, and read handles given to the writer.
    EXPECT_FALSE(midiTrackAddNote(nullptr, 0, 60, 384, 100, TRUE, FALSE));
    // Without a file the calls return fixed values and touch nothing: channel 0, division 384,
    // version 1 and position 0.
    EXPECT_EQ(midiFileSetTracksDefaultChannel(nullptr, 0, 1), 0);
    EXPECT_EQ(midiFileSetPPQN(nullptr, 96), 384);
    EXPECT_EQ(midiFileSetVersion(nullptr, 0), 1);
    EXPECT_EQ(midiTrackGetEndPos(nullptr, 0), 0);
    // The file just written is opened again for reading. The writing calls must refuse such a
    // handle, while midiFileClose takes handles of both kinds.
    MIDI_FILE* rd = midiFileOpen(path.c_str());
    ASSERT_NE(rd, nullptr);
    EXPECT_FALSE(midiTrackAddProgramChange(rd, 0, 1));
    EXPECT_FALSE(midiSongAddTempo(rd, 0, 120));
    EXPECT_TRUE(midiFileClose(rd));
}

}  // namespace
