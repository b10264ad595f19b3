// MIDI naming and music-theory utilities: readable names for message types,
// meta events, controllers, General MIDI instruments and drums, key
// signatures and notes; conversions between note numbers, note names and
// frequencies; and a chord recogniser.
//
// Name functions write into a caller's buffer (128 characters hold every
// name) and return true when a name was written; a null buffer or an index
// outside a table writes nothing and returns false.
//
// Notes: note n has pitch class n mod 12 (0 = C) and octave n / 12, so note
// 60 is "C 5" and sounds at 261.63 Hz, and note 69 is "A 5" at 440 Hz.
#pragma once

#include "midi/midiinfo.h"

extern const char* const szPatchList[128];  // General MIDI instruments by program number
extern const char* const szGMDrums[128];    // percussion by key; null for keys 88-127
extern const char* const szCCList[128];     // controllers by number ("Volume" ends with a tab)
extern const char* const szNoteName[12];    // "C ", "Db", ... two characters per pitch class
extern const float fFreqlist[12];           // Hz of the octave from middle C

// Chord codes from muGuessChord: the root's pitch class in bits 0-7, the
// chord type in bits 8-15, the bass pitch class in bits 16-23, and bits for
// added notes. -1 means no chord.
enum {
    chordRootMask = 0xFF,
    chordTypeMask = 0xFF00,
    chordMajor = 0x100,
    chordMinor = 0x200,
    chordAugmented = 0x300,
    chordDiminished = 0x400,
    chordBassShift = 16,
    chordBassMask = 0xFF0000,
    chordAddMinor7 = 0x1000000,
    chordAddNinth = 0x2000000,
    chordAddMajor7 = 0x4000000,
};

BOOL muGetInstrumentName(char* pName, int iInstr);
// Keys 0-87 (keys without a General MIDI sound are "???"); false for 88-127.
BOOL muGetDrumName(char* pName, int iInstr);
// "Note off" ... "SysEx2" for the ten message types; false for other values.
BOOL muGetMIDIMsgName(char* pName, tMIDI_MSG iMsg);
BOOL muGetControlName(char* pName, tMIDI_CC iCC);
// The root from the sharps or flats row and " Maj" or " Min", e.g. "F  Maj".
BOOL muGetKeySigName(char* pName, tMIDI_KEYSIG iKey);
// The meta-event name of a text event type 1-7.
BOOL muGetTextName(char* pName, tMIDI_TEXT iEvent);
BOOL muGetMetaName(char* pName, tMIDI_META iEvent);

// The note number of a name such as "C5" (60), "Db3" (37) or "F#4" (54):
// characters before the first letter are skipped, then the letter (A-G, any
// case), an optional "b" or "#", and the octave (0 when absent). 0 when there
// is no letter, or the first letter is not A-G. Only the first 15 characters
// are looked at; the octave is limited to +-100000.
int muGetNoteFromName(const char* pName);
// Writes "%s%d" with the pitch class name and the octave, or "ERR" outside
// 0-127. Returns pStr (null for null).
char* muGetNameFromNote(char* pStr, int iNote);
// Hz; 0 outside 0-127.
float muGetFreqFromNote(int iNote);
// The note (0-126) whose frequency is nearest; the lowest on a tie.
int muGetNoteFromFreq(float fFreq);

// Guesses the chord sounding on channel (0-15) within the notes lowRange to
// highRange. pNoteStatus holds 16 x 128 flags, index channel * 128 + note,
// non-zero for a sounding note. Returns a chord code, or -1.
int muGuessChord(const int* pNoteStatus, int channel, int lowRange, int highRange);
// Writes a chord code's name, e.g. "C " or "Am+7/E ", and returns str.
char* muGetChordName(char* str, int chord);
