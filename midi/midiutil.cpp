/*
 * Turns MIDI numbers into readable names, converts between note numbers, note names and
 * frequencies, and recognises and names chords. Plain lookups pick an entry from a constant table
 * and hand it to WriteName, while key signature, note and chord names are put together directly in
 * the caller's buffer. Note arithmetic splits a number into pitch class (n % 12) and octave (n /
 * 12). muGuessChord packs its finding into one int, which muGetChordName unpacks into text. The
 * tables are constant and no function keeps state, so calls may come in any order.
 */
#include "midi/midiutil.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The position is the program number counted from 0, so entry 40 is "Violin". Entries must keep
// their places, since nothing else ties a name to its number.
const char* const szPatchList[128] = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavinet",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone",
    "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Draw Organ", "Percussive Organ", "Rock Organ", "Church Organ",
    "Reed Organ", "Accordian", "Harmonica", "Tango Accordian",
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar harmonics",
    "Acoustic bass", "Electric Bass (finger)", "Electric Bass (picked)", "Fretless Bass",
    "Slap Bass 1", "Slap Bass 2", "Synth bass 1", "Synth bass 2",
    "Violin", "Viola", "Cello", "Contrabass",
    "Tremolo strings", "Pizzicato strings", "Orchestral harp", "Timpani",
    "String ensemble 1", "String ensemble 2", "Synth strings 1", "Synth strings 2",
    "Choir Ahhs", "Voice oohs", "Synth voice", "Orchestra hit",
    "Trumpet", "Trombone", "Tuba", "Muted trumpet",
    "French horn", "Brass section", "Synth brass 1", "Synth brass 2",
    "Soprano sax", "Alto sax", "Tenor sax", "Baritone sax",
    "Oboe", "English horn", "Bassoon", "Clarinet",
    "Picclo", "Flute", "Recorder", "Pan Flute",
    "Bottle Blow", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 5 (Square)", "Lead 5 (Sawtooth)", "Lead 5 (Calliope)", "Lead 5 (Chiff)",
    "Lead 5 (Charang)", "Lead 5 (Voice)", "Lead 5 (Fifths)", "Lead 5 (Bass+lead)",
    "Pad 1 (New age)", "Pad 2 (Warm)", "Pad 3 (Polysynth)", "Pad 4 (Choir)",
    "Pad 5 (Bowed)", "Pad 6 (Metallic)", "Pad 7 (Halo)", "Pad 8 (Sweep)",
    "FX 1 (Rain)", "FX 2 (Soundtrack)", "FX 3 (Crystal)", "FX 4 (Atmosphere)",
    "FX 5 (Brightness)", "FX 6 (Goblins)", "FX 7 (Echoes)", "FX 8 (Sci-fi)",
    "Sitar", "Banjo", "Shamisen", "Koto",
    "Kalimba", "Bagpipe", "Fiddle", "Shanai",
    "Tinkle bell", "Agogo", "Steel drums", "Woodblock",
    "Taiko drum", "Melodic tom", "Synth drum", "Reverse cymbal",
    "Guitar fret noise", "Breath noise", "Seashore", "Bird tweet",
    "Telephone ring", "Helicopter", "Applause", "Gunshot",
};

// Keys 88 to 127 have no name.
const char* const szGMDrums[128] = {
    "???", "???", "???", "???",
    "???", "???", "???", "???",
    "???", "???", "???", "???",
    "???", "???", "???", "???",
    "???", "???", "???", "???",
    "???", "???", "???", "???",
    "???", "???", "???", "High Q",
    "Slap", "???", "???", "Sticks",
    "Square click", "???", "???", "Acoustic Kick Drum",
    "Electric Kick Drum", "Side Stick", "Acoustic Snare Drum", "Hand Clap",
    "Electric Snare Drum ", "Low Floor Tom", "Closed Hi Hat", "High Floor Tom",
    "Opening Hi Hat", "Low Tom", "Open Hi Hat", "Low Mid Tom",
    "High Mid Tom", "Crash Cymbal 1", "High Tom", "Ride Cymbal 1",
    "Chinese Boom", "Ride Bell", "Tamborine", "Splash cymbal",
    "Cowbell", "Crash Cymbal (2)", "Vibra Slap", "Ride Cymbal (2)",
    "Hi bongo", "Lo bongo", "Mute High Conga", "Open High Conga",
    "Low Conga", "High Timbale", "Low Timbale", "High Agogo",
    "Low Agogo", "Cabasa", "Maracas", "Short Hi Whistle",
    "Long Low Whistle", "Short Guiro", "Long Guiro", "Claves",
    "High Woodblock", "Low Woodblock", "Mute Cuica", "Open Cuica",
    "Mute Triangle", "Open Triangle", "Shaker", "Jingle Bell",
    "Tring", "Castinets", "Mute Sudro", "Open Sudro",
    nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr,
};

// Entries 32 to 63 are the low-order halves of controllers 0 to 31: "lsb-39" belongs to controller
// 7, the volume.
const char* const szCCList[128] = {
    "Bank Select", "Modulation", "Breath Control", "Undefined 3",
    "Foot", "Portamento Time", "Date Entry", "Volume\t",
    "Balance", "Undefined 9", "Pan", "Expression",
    "Effort Control 1", "Effort Control 2", "Undefined 14", "Undefined 15",
    "General Purpose 1", "General Purpose 2", "General Purpose 3", "General Purpose 4",
    "Undefined 20", "Undefined 21", "Undefined 22", "Undefined 23",
    "Undefined 24", "Undefined 25", "Undefined 26", "Undefined 27",
    "Undefined 28", "Undefined 29", "Undefined 30", "Undefined 31",
    "lsb-32", "lsb-33", "lsb-34", "lsb-35",
    "lsb-36", "lsb-37", "lsb-38", "lsb-39",
    "lsb-40", "lsb-41", "lsb-42", "lsb-43",
    "lsb-44", "lsb-45", "lsb-46", "lsb-47",
    "lsb-48", "lsb-49", "lsb-50", "lsb-51",
    "lsb-52", "lsb-53", "lsb-54", "lsb-55",
    "lsb-56", "lsb-57", "lsb-58", "lsb-59",
    "lsb-60", "lsb-61", "lsb-62", "lsb-63",
    "Sustain Pedal", "Portamento", "Pedal Sustenuto", "Pedal Soft",
    "Legato Foot Switch", "Hold 2", "Sound Variation", "Harm Content",
    "Release Time", "Attack Time", "Brightness", "Reverb",
    "Delay", "Pitch Transpose", "Flange", "Special FX",
    "General Purpose 5", "General Purpose 6", "General Purpose 7", "General Purpose 8",
    "Portamento Control", "Undefined 85", "Undefined 86", "Undefined 87",
    "Undefined 88", "Undefined 89", "Undefined 90", "FX Depth",
    "Tremelo Depth", "Chorus Depth", "Celesta Depth", "Phaser Depth",
    "Data Inc", "Data Dec", "Non Reg Param LSB", "Non Ref Param MSB",
    "Reg Param LSB", "Reg Param MSB", "Undefined 102", "Undefined 103",
    "Undefined 104", "Undefined 105", "Undefined 106", "Undefined 107",
    "Undefined 108", "Undefined 109", "Undefined 110", "Undefined 111",
    "Undefined 112", "Undefined 113", "Undefined 114", "Undefined 115",
    "Undefined 116", "Undefined 117", "Undefined 118", "Undefined 119",
    "All Sound Off", "Reset All Controllers", "Local Control", "All Notes Off",
    "Omni Mode Off", "Omni Mode On", "Mono Mode On", "Poly Mode On",
};

// One-letter names are padded with a space to keep two characters. The padding also ends up in the
// note and chord names built from this table.
const char* const szNoteName[12] = {"C ", "Db", "D ", "Eb", "E ", "F ", "Gb", "G ", "Ab", "A ", "Bb", "B "};

// These are notes 60 to 71. muGetFreqFromNote derives the other octaves by doubling or halving.
const float fFreqlist[12] = {261.63f, 277.18f, 293.66f, 311.13f, 329.63f, 349.23f,
                             369.99f, 392.0f,  415.3f,  440.0f,  466.16f, 493.88f};

// Key-signature roots by the number of sharps or flats.
static const char* const szSharpKeys[8] = {"C ", "G ", "D ", "A ", "E ", "B ", "F#", "C#"};
// Each step along a row adds one accidental: the sharp row climbs by fifths and the flat row
// descends by fifths. Three flats, for example, give "Eb".
static const char* const szFlatKeys[8] = {"C ", "F ", "Bb", "Eb", "Ab", "Db", "Gb", "Cb"};

// Names of the meta events, in the order of their types.
static const struct {
    int type;
    const char* name;
} metaNames[] = {
    {metaSequenceNumber, "Sequence Number"}, {metaTextEvent, "Text Event"},
    {metaCopyright, "Copyright"},           {metaTrackName, "Track Name"},
    {metaInstrument, "Instrument"},         {metaLyric, "Lyric"},
    {metaMarker, "Marker"},                 {metaCuePoint, "Cue Point"},
    {metaMIDIPort, "MIDI Port"},            {metaEndSequence, "End Sequence"},
    {metaSetTempo, "Set Tempo"},            {metaSMPTEOffset, "SMPTE Offset"},
    {metaTimeSig, "Time Sig"},              {metaKeySig, "Key Sig"},
    {metaSequencerSpecific, "Sequencer Specific"},
};

// Searched by value from the start, so the order of the entries carries no meaning here.
static const struct {
    int type;
    const char* name;
} msgNames[] = {
    {msgNoteOff, "Note off"},          {msgNoteOn, "Note on"},
    {msgNoteKeyPressure, "Note key pressure"}, {msgSetParameter, "Set parameter"},
    {msgSetProgram, "Set program"},    {msgChangePressure, "Change pressure"},
    {msgSetPitchWheel, "Set pitch wheel"}, {msgMetaEvent, "Meta event"},
    {msgSysEx1, "SysEx1"},             {msgSysEx2, "SysEx2"},
};

// Copies a name into the caller's buffer.
static BOOL WriteName(char* pName, const char* name)
{
    // A null name is how a table marks an entry without a name. The buffer is left untouched in
    // that case, so callers must test the result before reading it.
    if (!pName || !name) return FALSE;
    // The copy has no length limit; the caller's buffer must be large enough for the longest name
    // and its terminator.
    strcpy(pName, name);
    return TRUE;
}

BOOL muGetInstrumentName(char* pName, int iInstr)
{
    if (iInstr < 0 || iInstr > 127) return FALSE;
    return WriteName(pName, szPatchList[iInstr]);
}

BOOL muGetDrumName(char* pName, int iInstr)
{
    if (iInstr < 0 || iInstr > 127) return FALSE;
    // Keys 88 to 127 pass the range check but have null entries, so the FALSE for them comes from
    // WriteName.
    return WriteName(pName, szGMDrums[iInstr]);
}

BOOL muGetMIDIMsgName(char* pName, tMIDI_MSG iMsg)
{
    for (const auto& m : msgNames)
        if (m.type == iMsg) return WriteName(pName, m.name);
    return FALSE;
}

BOOL muGetControlName(char* pName, tMIDI_CC iCC)
{
    if (iCC < 0 || iCC > 127) return FALSE;
    return WriteName(pName, szCCList[iCC]);
}

BOOL muGetKeySigName(char* pName, tMIDI_KEYSIG iKey)
{
    if (!pName) return FALSE;
    // The masked key indexes a row of eight, so it must come out as 0 to 7. The root carries its
    // own padding and the suffix starts with a space, which is why "C  Maj" has two spaces.
    const char* root = (iKey & keyMaskFlatKeys) ? szFlatKeys[iKey & keyMaskKey] : szSharpKeys[iKey & keyMaskKey];
    sprintf(pName, "%s%s", root, (iKey & keyMaskMin) ? " Min" : " Maj");
    return TRUE;
}

BOOL muGetTextName(char* pName, tMIDI_TEXT iEvent)
{
    if (iEvent < textTextEvent || iEvent > textCuePoint) return FALSE;
    // The cast relies on text event types having the same numeric values as the matching meta
    // events. A null buffer is caught further down, in WriteName.
    return muGetMetaName(pName, tMIDI_META(int(iEvent)));
}

BOOL muGetMetaName(char* pName, tMIDI_META iEvent)
{
    for (const auto& m : metaNames)
        if (m.type == iEvent) return WriteName(pName, m.name);
    return FALSE;
}

// Computes pitch class + accidental + 12 * octave. "Db3" gives 2 - 1 + 36 = 37, and "Cb5" gives 0
// - 1 + 60 = 59. The result isn't held to 0-127: "C-1" gives -12. A return of 0 can mean a failed
// parse or the real note "C0".
int muGetNoteFromName(const char* pName)
{
    if (!pName) return 0;
    char name[16];
    strncpy(name, pName, 15);
    // strncpy adds no terminator when the source has 15 characters or more, so the last byte is
    // set by hand.
    name[15] = 0;

    const char* p = name;
    while (*p && !isalpha((unsigned char)*p)) p++;
    if (!*p) return 0;
    // Pitch classes of the letters A to G.
    static const int letterClass[7] = {9, 11, 0, 2, 4, 5, 7};
    // The cast to unsigned char matters because the ctype functions are undefined for negative
    // char values.
    int letter = toupper((unsigned char)*p) - 'A';
    if (letter < 0 || letter > 6) return 0;
    int note = letterClass[letter];
    p++;
    // Only a lower-case b after the letter is a flat. In "bb3" the first b is the note B (11) and
    // the second lowers it to 10, giving 46.
    if (*p == 'b') {
        note--;
        p++;
    } else if (*p == '#') {
        note++;
        p++;
    }
    // Up to 14 digits may follow: the octave is limited so that the note
    // number stays within int.
    long octave = strtol(p, nullptr, 10);
    if (octave > 100000) octave = 100000;
    if (octave < -100000) octave = -100000;
    return note + 12 * int(octave);
}

char* muGetNameFromNote(char* pStr, int iNote)
{
    if (!pStr) return nullptr;
    if (iNote < 0 || iNote > 127)
        strcpy(pStr, "ERR");
    else
        sprintf(pStr, "%s%d", szNoteName[iNote % 12], iNote / 12);
    return pStr;
}

float muGetFreqFromNote(int iNote)
{
    if (iNote < 0 || iNote > 127) return 0.0f;
    float f = fFreqlist[iNote % 12];
    // The table holds octave 5, so this is the signed distance from it. Note 45 has class 9 and
    // octave 3: 440 Hz is halved twice to 110 Hz.
    int octaves = iNote / 12 - 5;
    for (; octaves > 0; octaves--) f *= 2.0f;
    for (; octaves < 0; octaves++) f /= 2.0f;
    return f;
}

// Tries the notes from 0 to 126 and compares distances in Hz, not in musical intervals, so the
// changeover between 440 and 466.16 Hz lies at their midpoint, 453.08 Hz.
int muGetNoteFromFreq(float fFreq)
{
    // Only a distance below this start value can win. A frequency 20000 Hz or more away from every
    // note tried leaves the result at 0.
    float best = 20000.0f;
    int note = 0;
    for (int n = 0; n < 127; n++) {
        float diff = muGetFreqFromNote(n) - fFreq;
        if (diff < 0) diff = -diff;
        // The strict comparison keeps the earlier, lower note when two are equally near.
        if (diff < best) {
            best = diff;
            note = n;
        }
    }
    return note;
}

// Reduces the sounding notes to pitch classes, matches intervals measured from the lowest class
// present, then adds the bass and any extra notes. Octave doublings make no difference, since only
// the presence of a class is tested.
int muGuessChord(const int* pNoteStatus, int channel, int lowRange, int highRange)
{
    // The channel check and the range limits below keep the index within the 2048 flags; the
    // largest is 15 * 128 + 127 = 2047. An empty range finds no note and returns -1.
    if (!pNoteStatus || channel < 0 || channel > 15) return -1;
    if (lowRange < 0) lowRange = 0;
    if (highRange > 127) highRange = 127;

    // Pitch-class counts over a doubled octave, so intervals above the
    // lowest class can be looked up without wrapping.
    int count[24] = {0};
    int lowest = -1;
    int s = 12;  // the lowest pitch class present
    for (int n = lowRange; n <= highRange; n++) {
        if (!pNoteStatus[channel * 128 + n]) continue;
        // The loop climbs, so the first sounding note is the bass. It can differ from s: for E3,
        // G3 and C4 the bass class is 4 while s is 0.
        if (lowest < 0) lowest = n;
        count[n % 12]++;
        count[n % 12 + 12]++;
        if (n % 12 < s) s = n % 12;
    }
    if (lowest < 0) return -1;
    int bass = lowest % 12;
    // s is at most 11 and the largest interval asked for is 9, so the index reaches 20 at most and
    // stays inside the 24 counts.
    auto o = [&](int k) { return count[s + k] != 0; };

    // The first match wins and further notes don't prevent it, so the order decides ambiguous
    // sets. A, C, E and G have s = 0 and match C major (4 and 7) before A minor (4 and 9) is
    // tried. For F, A and C, s is 0 and the intervals 5 and 9 put the root at 5, F major.
    // Diminished and augmented matches take the bass as root; an augmented triad divides the
    // octave evenly, so its intervals alone can't tell which note is the root.
    int root, type;
    if (o(3) && o(8)) { root = s + 8; type = chordMajor; }
    else if (o(5) && o(9)) { root = s + 5; type = chordMajor; }
    else if (o(4) && o(7)) { root = s; type = chordMajor; }
    else if (o(4) && o(9)) { root = s + 9; type = chordMinor; }
    else if (o(5) && o(8)) { root = s + 5; type = chordMinor; }
    else if (o(3) && o(7)) { root = s; type = chordMinor; }
    else if (o(3) && o(6)) { root = bass; type = chordDiminished; }
    else if (o(6) && o(9)) { root = bass; type = chordDiminished; }
    else if (o(4) && o(8)) { root = bass; type = chordAugmented; }
    else return -1;

    // Added notes relative to the root; the counts repeat every octave, so
    // the index wraps into the first one.
    int chord = type | (root % 12) | (bass << chordBassShift);
    // With root C (0) these three tests look for Bb (10), B (11) and D (2). They are independent,
    // so several flags can be set together.
    if (count[(root + 10) % 12]) chord |= chordAddMinor7;
    if (count[(root + 11) % 12]) chord |= chordAddMajor7;
    if (count[(root + 2) % 12]) chord |= chordAddNinth;
    return chord;
}

// Appends in a fixed order: root, type, added notes, then the bass after a slash. A minor over E
// is 0x040209 and becomes "A m/E ", with the padding of both names kept.
char* muGetChordName(char* str, int chord)
{
    if (!str) return nullptr;
    int root = chord & chordRootMask;
    int bass = (chord & chordBassMask) >> chordBassShift;
    // Keeps the table lookups in range for codes that hold no valid class. In -1 both fields read
    // 255 and are replaced by 0.
    if (root > 11) root = 0;
    if (bass > 11) bass = 0;
    strcpy(str, szNoteName[root]);
    switch (chord & chordTypeMask) {
    case chordMinor: strcat(str, "m"); break;
    case chordAugmented: strcat(str, " aug"); break;
    case chordDiminished: strcat(str, " dim"); break;
    default: break;
    }
    if (chord & chordAddMinor7) strcat(str, "+7");
    if (chord & chordAddNinth) strcat(str, "+9");
    if (chord & chordAddMajor7) strcat(str, "+7M");
    // The bass is named only when it differs from the root, so a chord in root position has no
    // slash.
    if (bass != root) {
        strcat(str, "/");
        strcat(str, szNoteName[bass]);
    }
    return str;
}
