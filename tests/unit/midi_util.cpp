// MIDI naming utilities, note and frequency conversions, chord guessing and
// the event dump.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "midi/mididump.h"
#include "midi/midiutil.h"
#include "tests/unit/midi_testing.h"

namespace {

// Calls a name function and gives the name, or "(none)" when it refused.
template <typename F>
std::string Name(F f)
{
    // The buffer starts with a known text, so a function that reports success without writing
    // gives "untouched" and fails the comparison.
    char buf[128] = "untouched";
    return f(buf) ? std::string(buf) : "(none)";
}

TEST(MidiUtil, NameTables)
{
    // The names are fetched while this table is built and compared afterwards. They must match to
    // the last character, including the space after "Electric Snare Drum " and the tab after
    // "Volume", and that tab also appears in the event dump tested below. A change to a name table
    // must be made in both places.
    struct {
        std::string name, expected;
    } cases[] = {
        {Name([](char* b) { return muGetInstrumentName(b, 0); }), "Acoustic Grand Piano"},
        {Name([](char* b) { return muGetInstrumentName(b, 81); }), "Lead 5 (Sawtooth)"},
        {Name([](char* b) { return muGetInstrumentName(b, 127); }), "Gunshot"},
        {Name([](char* b) { return muGetInstrumentName(b, 128); }), "(none)"},
        {Name([](char* b) { return muGetInstrumentName(b, -1); }), "(none)"},
        {Name([](char* b) { return muGetDrumName(b, 0); }), "???"},
        {Name([](char* b) { return muGetDrumName(b, 29); }), "???"},
        {Name([](char* b) { return muGetDrumName(b, 27); }), "High Q"},
        {Name([](char* b) { return muGetDrumName(b, 36); }), "Electric Kick Drum"},
        {Name([](char* b) { return muGetDrumName(b, 40); }), "Electric Snare Drum "},
        {Name([](char* b) { return muGetDrumName(b, 87); }), "Open Sudro"},
        {Name([](char* b) { return muGetDrumName(b, 88); }), "(none)"},
        {Name([](char* b) { return muGetDrumName(b, 127); }), "(none)"},
        {Name([](char* b) { return muGetControlName(b, ccVolume); }), "Volume\t"},
        {Name([](char* b) { return muGetControlName(b, ccFootControl); }), "Foot"},
        {Name([](char* b) { return muGetControlName(b, ccEffectControl2); }), "Effort Control 2"},
        {Name([](char* b) { return muGetControlName(b, ccBankSelectLSB); }), "lsb-32"},
        {Name([](char* b) { return muGetControlName(b, ccUndefined63); }), "lsb-63"},
        {Name([](char* b) { return muGetControlName(b, ccHarmContent); }), "Harm Content"},
        {Name([](char* b) { return muGetControlName(b, ccUndefined119); }), "Undefined 119"},
        {Name([](char* b) { return muGetControlName(b, ccPolyModeOn); }), "Poly Mode On"},
        {Name([](char* b) { return muGetControlName(b, tMIDI_CC(128)); }), "(none)"},
        {Name([](char* b) { return muGetMIDIMsgName(b, msgNoteOff); }), "Note off"},
        {Name([](char* b) { return muGetMIDIMsgName(b, msgSetPitchWheel); }), "Set pitch wheel"},
        {Name([](char* b) { return muGetMIDIMsgName(b, msgMetaEvent); }), "Meta event"},
        {Name([](char* b) { return muGetMIDIMsgName(b, msgSysEx2); }), "SysEx2"},
        {Name([](char* b) { return muGetMIDIMsgName(b, tMIDI_MSG(0x91)); }), "(none)"},
        {Name([](char* b) { return muGetMetaName(b, metaSequenceNumber); }), "Sequence Number"},
        {Name([](char* b) { return muGetMetaName(b, metaSequencerSpecific); }), "Sequencer Specific"},
        {Name([](char* b) { return muGetMetaName(b, tMIDI_META(8)); }), "(none)"},
        {Name([](char* b) { return muGetTextName(b, textCuePoint); }), "Cue Point"},
        {Name([](char* b) { return muGetTextName(b, tMIDI_TEXT(0)); }), "(none)"},
        {Name([](char* b) { return muGetKeySigName(b, keyFMaj); }), "F  Maj"},
        {Name([](char* b) { return muGetKeySigName(b, keyCMaj); }), "C  Maj"},
        {Name([](char* b) { return muGetKeySigName(b, keyFSharpMin); }), "F# Min"},
        {Name([](char* b) { return muGetKeySigName(b, keyCFlatMaj); }), "Cb Maj"},
        {Name([](char* b) { return muGetKeySigName(b, keyBFlatMin); }), "Bb Min"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.name, c.expected);
    // A null buffer is refused even when the number is valid.
    EXPECT_FALSE(muGetInstrumentName(nullptr, 0));
}

TEST(MidiUtil, NotesNamesAndFrequencies)
{
    char buf[16];
    // The octave is note / 12 counted from 0, and the pitch name is padded to two characters. So
    // 60 is "C " and 5, and 127 = 10 * 12 + 7 is "G " and 10. Numbers outside 0 to 127 write "ERR"
    // to the buffer.
    const std::pair<int, const char*> names[] = {{60, "C 5"}, {61, "Db5"}, {0, "C 0"}, {127, "G 10"},
                                                 {128, "ERR"}, {-1, "ERR"}};
    for (auto [note, name] : names) EXPECT_STREQ(muGetNameFromNote(buf, note), name) << note;
    EXPECT_EQ(muGetNameFromNote(nullptr, 60), nullptr);

    // The result is 12 * octave plus the pitch, moved by one for a sharp or flat: "Db3" is 36 + 1
    // = 37 and "Cb5" is 60 - 1 = 59. A missing octave counts as 0. The result is not held to 0 to
    // 127, as "C-1" shows, but a huge octave is capped at 100000, giving 1200000. Text that is no
    // note gives 0, the same as "C0", so a caller cannot tell them apart.
    const std::pair<const char*, int> notes[] = {
        {"C5", 60}, {"Db3", 37}, {"F#4", 54}, {"A4", 57}, {"  c5", 60}, {"Cb5", 59}, {"G", 7},
        {"", 0},    {"123", 0},  {"H2", 0},   {"C-1", -12}, {"C99999999999999999999", 1200000},
    };
    for (auto [name, note] : notes) EXPECT_EQ(muGetNoteFromName(name), note) << name;
    EXPECT_EQ(muGetNoteFromName(nullptr), 0);

    // Note 69 is 440 Hz and twelve notes double the frequency. In this octave numbering it is A 5,
    // since 69 = 5 * 12 + 9. Notes out of range give 0.
    const std::pair<int, float> freqs[] = {{69, 440.0f}, {57, 220.0f}, {60, 261.63f}, {81, 880.0f},
                                           {128, 0.0f},  {-1, 0.0f}};
    for (auto [note, hz] : freqs) EXPECT_FLOAT_EQ(muGetFreqFromNote(note), hz) << note;

    // The nearest note wins: 445 Hz is closer to 440 than to the 466.16 of note 70, and 12000 Hz
    // lies about 126.2 notes up. A frequency beyond the range gives 0, not the highest note.
    const std::pair<float, int> nearest[] = {{440.0f, 69}, {445.0f, 69}, {261.63f, 60}, {0.0f, 0},
                                             {12000.0f, 126}, {50000.0f, 0}};
    for (auto [hz, note] : nearest) EXPECT_EQ(muGetNoteFromFreq(hz), note) << hz;
}

TEST(MidiUtil, GuessesAndNamesChords)
{
    struct {
        std::vector<int> notes;
        // The code joins the root's pitch class, the chord type, flags for added notes and, at
        // chordBassShift, the pitch class of the lowest note. For 61, 64 and 69 the root is A = 9
        // and the bass is 61 % 12 = 1, named "A /Db". When root and bass agree, as with 9 and 9
        // for 57, 60 and 64, the name has no slash.
        int chord;
        const char* name;
    } cases[] = {
        {{60, 64, 67}, chordMajor | 0, "C "},
        // The lowest pitch class present (C) decides, not the lowest note (E).
        {{64, 67, 72}, chordMajor | 0 | (4 << chordBassShift), "C /E "},
        {{61, 64, 69}, chordMajor | 9 | (1 << chordBassShift), "A /Db"},
        {{57, 60, 64}, chordMinor | 9 | (9 << chordBassShift), "A m"},
        {{60, 64, 67, 70}, chordMajor | chordAddMinor7, "C +7"},
        {{60, 62, 64, 67, 71}, chordMajor | chordAddNinth | chordAddMajor7, "C +9+7M"},
        {{60, 63, 66}, chordDiminished, "C  dim"},
        {{60, 64, 68}, chordAugmented, "C  aug"},
        {{60}, -1, nullptr},
        {{}, -1, nullptr},
    };
    for (const auto& c : cases) {
        // One row of 128 notes for each of 16 channels, with a non-zero entry for a sounding note.
        // Note n of channel 3 is at 3 * 128 + n.
        int status[16 * 128] = {0};
        for (int n : c.notes) status[3 * 128 + n] = 1;
        int chord = muGuessChord(status, 3, 0, 127);
        EXPECT_EQ(chord, c.chord) << c.notes.size() << " notes from " << (c.notes.empty() ? -1 : c.notes[0]);
        char name[64];
        // Cases without a chord expect -1 and have no name, so that value is not passed on to
        // muGetChordName.
        if (c.name) {
            EXPECT_STREQ(muGetChordName(name, chord), c.name);
        }
    }
    int status[16 * 128] = {0};
    for (int n : {60, 64, 67}) status[2 * 128 + n] = 1;
    EXPECT_EQ(muGuessChord(status, 1, 0, 127), -1);   // another channel
    EXPECT_EQ(muGuessChord(status, 2, 61, 127), -1);  // C outside the range: E and G alone
    // Channel 16 would start at 16 * 128 = 2048, just past the end of the array, so it has to be
    // refused before any read.
    EXPECT_EQ(muGuessChord(status, 16, 0, 127), -1);
    // Limits outside 0 to 127 give the same chord as the full range. Used as they are they would
    // reach other rows: 2 * 128 - 50 = 206 belongs to channel 1 and 2 * 128 + 500 = 756 to channel
    // 5.
    EXPECT_EQ(muGuessChord(status, 2, -50, 500), chordMajor);
    char name[64];
    // Root 15 and bass 20 are beyond the twelve pitch classes. Both fall back to C, and as they
    // then agree there is no slash.
    EXPECT_STREQ(muGetChordName(name, chordMinor | 15 | (20 << chordBassShift)), "C m");  // out of range: C
}

// Reads every event of a one-track file and dumps each, one string per event.
std::vector<std::string> DumpEvents(const Bytes& events)
{
    std::string path = MidiTempPath("dump.mid");
    WriteBytes(path, SmfFile({events}));
    MIDI_FILE* mf = midiFileOpen(path.c_str());
    std::vector<std::string> out;
    MIDI_MSG msg;
    // One message serves the whole loop: it is set up once before the first read and freed once
    // after the last, before the file is closed.
    midiReadInitMessage(&msg);
    while (midiReadGetNextMessage(mf, 0, &msg)) {
        testing::internal::CaptureStdout();
        // A running-status event has its type in iImpliedMsg, so that one is passed on. Capturing
        // around each call keeps the output of one event in one string.
        DebugPrintEvent(msg.bImpliedMsg ? msg.iImpliedMsg : msg.iType, msg);
        out.push_back(testing::internal::GetCapturedStdout());
    }
    midiReadFreeMessage(&msg);
    midiFileClose(mf);
    return out;
}

TEST(MidiUtil, DebugPrintEventWritesOneLinePerEvent)
{
    // Twenty events, all with delta 0, in the order of the expected lines. The second has no
    // status byte and relies on the 0x90 before it.
    std::vector<std::string> lines = DumpEvents({
        0x00, 0x90, 0x3C, 0x64, 0x00, 0x3E, 0x64, 0x00, 0x80, 0x3C, 0x00, 0x00, 0xA1, 0x3C, 0x22,
        0x00, 0xB0, 0x07, 0x64, 0x00, 0xC0, 0x51, 0x00, 0xD0, 0x07, 0x00, 0xE0, 0x00, 0x40,
        0x00, 0xFF, 0x03, 0x05, 'd', 'r', 'u', 'm', 's', 0x00, 0xFF, 0x01, 0x02, 'h', 'i',
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x18, 0x08,
        0x00, 0xFF, 0x59, 0x02, 0xFE, 0x00, 0x00, 0xFF, 0x54, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05,
        0x00, 0xFF, 0x21, 0x01, 0x02, 0x00, 0xFF, 0x00, 0x02, 0x00, 0x07, 0x00, 0xFF, 0x10, 0x01, 0x55,
        0x00, 0xFF, 0x7F, 0x03, 0x00, 0x20, 0x7F, 0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7, 0x00, 0xFF, 0x2F, 0x00,
    });
    // The brackets hold the raw bytes, and "!" marks a status taken over from the event before:
    // [90!3e64]. The values are decoded from the same bytes: 0x07A120 is 500000 microseconds, or
    // 120 BPM; 06 03 is 6 over 2 to the power 3, or 6/8; 0xFE is -2, two flats; and pitch bytes 00
    // 40 are 64 * 128 - 8192 = 0. An unnamed meta type keeps its raw bytes but has no description.
    std::vector<std::string> expected = {
        "Note on\t\t(01) C 5 100\t[903c64]\n",
        "Note on\t\t(01) D 5 100\t[90!3e64]\n",
        "Note off\t(01) C 5\t[803c00]\n",
        "Note key pressure\t(02) C 5 34\t[a13c22]\n",
        "Set parameter\t(01) Volume\t -> 100\t[b00764]\n",
        "Set program\t(01) Lead 5 (Sawtooth)\t[c051]\n",
        "Change pressure\t(01) Volume\t\t[d007]\n",
        "Set pitch wheel\t(01) 0\t[e00040]\n",
        "Meta event\t----Track name = 'drums'\t[ff03056472756d73]\n",
        "Meta event\t----Text = 'hi'\t[ff01026869]\n",
        "Meta event\t----Tempo = 120\t[ff510307a120]\n",
        "Meta event\t----Time sig = 6/8\t[ff580406031808]\n",
        "Meta event\t----Key sig = Bb Maj\t[ff5902fe00]\n",
        "Meta event\t----SMPTE offset = 1:2:3.4 5\t[ff54050102030405]\n",
        "Meta event\t----MIDI Port = 2\t[ff210102]\n",
        "Meta event\t----Sequence Number = 7\t[ff00020007]\n",
        "Meta event\t----\t[ff100155]\n",
        "Meta event\t----Sequencer specific =00 20 7f \n",
        "SysEx1\tSysex =f0 03 7e 09 f7 \n",
        "Meta event\t----End Sequence\t[ff2f00]\n",
    };
    EXPECT_EQ(lines, expected);
}

TEST(MidiUtil, DebugPrintEventNeverReadsPastTheRecord)
{
    // A record without its buffer (as the timeline stores them) and one
    // whose size claims more than its buffer holds.
    MIDI_MSG msg;
    midiReadInitMessage(&msg);
    msg.iType = msgMetaEvent;
    msg.MsgData.MetaEvent.iType = metaTrackName;
    // The size says 40 though there is no buffer, so the dump cannot take its byte count from
    // iMsgSize. The name comes out empty and so do the brackets.
    msg.iMsgSize = 40;
    testing::internal::CaptureStdout();
    DebugPrintEvent(msgMetaEvent, msg);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Meta event\t----Track name = ''\t[]\n");

    BYTE bytes[4] = {0xFF, 0x03, 0x7F, 'a'};  // a text length beyond the bytes
    // The message borrows this local array and does not own it, so msg is not given to
    // midiReadFreeMessage here. The text length 0x7F claims 127 characters, but after the three
    // leading bytes only 4 - 3 = 1 is left, and the name is cut to "a".
    msg.data = bytes;
    msg.data_sz = 4;
    testing::internal::CaptureStdout();
    DebugPrintEvent(msgMetaEvent, msg);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Meta event\t----Track name = 'a'\t[ff037f61]\n");

    testing::internal::CaptureStdout();
    DebugPrintEvent(0, msg);  // no such message type: only the raw bytes
    // HexList puts a space after each byte and no line end, which is why the expected text stops
    // at "7f ".
    HexList(bytes, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\t[ff037f61]\nff 03 7f ");
}

}  // namespace
