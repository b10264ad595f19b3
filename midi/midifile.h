// Standard MIDI File reading and writing on one opaque handle.
//
// Reading: open a file, prepare one message record, then for each track call
// midiReadGetNextMessage until it returns false; free the record; close.
//
//     MIDI_FILE* mf = midiFileOpen("song.mid");
//     MIDI_MSG msg;
//     midiReadInitMessage(&msg);
//     for (int t = 0; t < midiReadGetNumTracks(mf); t++)
//         while (midiReadGetNextMessage(mf, t, &msg))
//             use(msg);   // msg.dwAbsPos is the event's tick, msg.iType its type
//     midiReadFreeMessage(&msg);
//     midiFileClose(mf);
//
// Tracks may be read in any order; each keeps its own read position. The
// whole file is read into memory at open time and nothing is printed.
//
// Writing: create a file, add events track by track in time order (notes
// with lengths, rests, channel messages, meta events), then close, which
// flushes the pending Note Offs, ends every track and writes the file.
//
//     MIDI_FILE* mf = midiFileCreate("out.mid", TRUE);
//     midiTrackAddText(mf, 1, textTrackName, "lead");
//     midiTrackAddNote(mf, 1, 60, 384, 100, TRUE, FALSE);   // a quarter note C
//     midiTrackAddRest(mf, 1, 192, FALSE);                  // an eighth rest
//     midiFileClose(mf);
//
// Malformed input never makes the reader read or write outside the file's
// data or its track table: a chunk that runs past the end of the file is cut
// at the end, an event that runs past the end of its track (or that cannot be
// decoded) ends the track, and at most 256 tracks are read.
#pragma once

#include "midi/midiinfo.h"

// An open MIDI file, for reading or for writing. Callers only hold pointers.
struct MIDI_FILE;

// The most tracks a handle reads or writes.
enum { MIDI_MAX_TRACKS = 256 };

// One decoded event. The caller owns the record and reuses it from call to
// call; midiReadInitMessage prepares it and midiReadFreeMessage releases its
// buffer.
struct MIDI_MSG {
    tMIDI_MSG iType;        // message type (status byte without the channel)
    DWORD dt;               // ticks since the previous event of the track
    DWORD dwAbsPos;         // ticks since the start of the track
    DWORD iMsgSize;         // bytes of the event as stored in the file (no delta time)
    BOOL bImpliedMsg;       // the event had no status byte of its own (running status)
    tMIDI_MSG iImpliedMsg;  // with bImpliedMsg: the type carried over
    BYTE* data;             // the raw bytes of the last event read, owned by the record
    DWORD data_sz;          // capacity of data in bytes

    union {
        struct { int iNote, iChannel, iVolume; } NoteOn;
        struct { int iNote, iChannel; } NoteOff;
        struct { int iNote, iChannel, iPressure; } NoteKeyPressure;
        struct { int iChannel; tMIDI_CC iControl; int iParam; } NoteParameter;
        struct { int iChannel, iProgram; } ChangeProgram;
        struct { int iChannel, iPressure; } ChangePressure;
        struct { int iChannel, iPitch; } PitchWheel;  // -8192 to 8191, 0 at the centre
        struct {
            tMIDI_META iType;
            union {
                int iMIDIPort;
                int iSequenceNumber;
                struct { BYTE* pData; } Text;  // into the file's data, not terminated
                struct { int iBPM; } Tempo;    // 60000000 / microseconds per quarter; 0 for a tempo of 0
                struct { int iHours, iMins, iSecs, iFrames, iFF; } SMPTE;
                struct { tMIDI_KEYSIG iKey; } KeySig;
                struct { int iNom, iDenom; } TimeSig;  // iDenom is 384 x the denominator
                struct { BYTE* pData; int iSize; } Sequencer;  // into the file's data
            } Data;
        } MetaEvent;
        struct { BYTE* pData; int iSize; } SysEx;  // the record's copy, status byte first
    } MsgData;

    // Running status: the type and channel (1-16) of the last channel message
    // read with this record. Meta and system events leave them alone, so an
    // event without a status byte after them continues that message.
    tMIDI_MSG iLastMsgType;
    BYTE iLastMsgChnl;
};

// --- Reading ---------------------------------------------------------------

// Opens a file for reading and reads it whole. Null when the file cannot be
// opened or read, memory runs out, it does not begin with "MThd", or it is too
// short to hold the header fields.
MIDI_FILE* midiFileOpen(const char* pFilename);

// The number of tracks the header gives, at most MIDI_MAX_TRACKS; 0 for a null
// handle or one created for writing.
int midiReadGetNumTracks(const MIDI_FILE* pMF);

// Prepares a record: no buffer, no running status, everything zero.
void midiReadInitMessage(MIDI_MSG* pMsg);

// Reads the next event of track iTrack into *pMsg. False when the track is
// exhausted (or ends in a malformed event), for a null handle, a track index
// outside 0 to count - 1, or when the record's buffer cannot be grown for a
// meta or system-exclusive event.
BOOL midiReadGetNextMessage(const MIDI_FILE* pMF, int iTrack, MIDI_MSG* pMsg);

// Frees the record's buffer.
void midiReadFreeMessage(MIDI_MSG* pMsg);

// The header's division (ticks per quarter note) and format version; for a
// handle created for writing, the values it will write. 384 and 1 for null.
int midiFileGetPPQN(const MIDI_FILE* pMF);
int midiFileGetVersion(const MIDI_FILE* pMF);

// Read handles: releases the data and the handle. Write handles: finishes
// every track, writes the file and releases everything; false when writing
// failed. False for a null handle.
BOOL midiFileClose(MIDI_FILE* pMF);

// --- Writing ---------------------------------------------------------------
//
// Track indices run from 0 to 255; a track that never receives an event is
// left out of the file, so track numbers in the file close up. Every function
// returns false (or 0 where it returns a number) for a null handle, a handle
// not created for writing, or a track index out of range.
//
// Lengths are note-value codes at 384 per quarter (1536 whole, 768 half, 576
// dotted quarter, 384 quarter, 288 dotted eighth, 256 quarter triplet, 192
// eighth, 144 dotted sixteenth, 96 sixteenth, 72 dotted thirty-second, 48
// thirty-second; any other value counts as a quarter), converted to ticks at
// the file's division. A length passed with bOverride... set is taken as
// ticks. Lengths are converted once.

// Creates (truncates) the file. With bOverwriteIfExists false, an existing
// file is left untouched and null is returned.
MIDI_FILE* midiFileCreate(const char* pFilename, BOOL bOverwriteIfExists);

// The channel (1-16) that a track's channel messages use; track i starts on
// channel i mod 16 + 1. Set returns the previous channel; both return 0 on
// failure (a channel outside 1-16 included).
int midiFileSetTracksDefaultChannel(MIDI_FILE* pMF, int iTrack, int iChannel);
int midiFileGetTracksDefaultChannel(const MIDI_FILE* pMF, int iTrack);

// Sets the division (1-32767; other values are refused) and returns the
// previous one (384 for null).
int midiFileSetPPQN(MIDI_FILE* pMF, int PPQN);
// Sets the format version 0-2 and returns the previous one; 1 without change
// for null or a value outside 0-2. More than one track is always written as
// format 1.
int midiFileSetVersion(MIDI_FILE* pMF, int iVersion);

// Song meta events, written with the track's pending delta time.
// Minutes and seconds outside 0-59 and frames outside 0-24 become 0.
BOOL midiSongAddSMPTEOffset(MIDI_FILE* pMF, int iTrack, int iHours, int iMins, int iSecs,
                            int iFrames, int iFFrames);
// 24 MIDI clocks per metronome tick, 8 notated 32nd notes per quarter.
BOOL midiSongAddSimpleTimeSig(MIDI_FILE* pMF, int iTrack, int iNom, int iDenom);
// iDenom is the plain denominator and must be a power of two from 1 to 2^22;
// the file stores its exponent.
BOOL midiSongAddTimeSig(MIDI_FILE* pMF, int iTrack, int iNom, int iDenom, int iClockInMetroTick,
                        int iNotated32nds);
BOOL midiSongAddKeySig(MIDI_FILE* pMF, int iTrack, tMIDI_KEYSIG iKey);
// iTempo in beats per minute, 4 or more (the microseconds per quarter must
// fit in three bytes).
BOOL midiSongAddTempo(MIDI_FILE* pMF, int iTrack, int iTempo);
BOOL midiSongAddMIDIPort(MIDI_FILE* pMF, int iTrack, int iPort);
// The end-of-track event. It stays the track's last event: anything added
// after it (events, Note Offs, a rest before close) moves it to the end, and
// close writes each track with exactly one.
BOOL midiSongAddEndSequence(MIDI_FILE* pMF, int iTrack);

// Writes data_sz bytes as one event with the pending delta time; with
// bMovePtr the track's time first moves on by dt ticks (Note Offs that end on
// the way are written first).
BOOL midiTrackAddRaw(MIDI_FILE* pMF, int iTrack, int data_sz, const BYTE* pData, BOOL bMovePtr,
                     int dt);
// A channel message on the track's channel: iMsg must be a channel message
// type (0x80-0xEF; the low nibble is ignored). Parameters are masked to 7
// bits; program change and channel pressure take one parameter.
BOOL midiTrackAddMsg(MIDI_FILE* pMF, int iTrack, tMIDI_MSG iMsg, int iParam1, int iParam2);
BOOL midiTrackSetKeyPressure(MIDI_FILE* pMF, int iTrack, int iNote, int iAftertouch);
BOOL midiTrackAddControlChange(MIDI_FILE* pMF, int iTrack, tMIDI_CC iCCType, int iParam);
BOOL midiTrackAddProgramChange(MIDI_FILE* pMF, int iTrack, int iInstrPatch);
BOOL midiTrackChangeKeyPressure(MIDI_FILE* pMF, int iTrack, int iDeltaPressure);
// iWheelPos from -8192 to 8191 (limited to that range), 0 at the centre.
BOOL midiTrackSetPitchWheel(MIDI_FILE* pMF, int iTrack, int iWheelPos);
// A text meta event (iType 1-7) at the time of the track's last event: it is
// written with delta 0 and the pending delta time stays pending.
BOOL midiTrackAddText(MIDI_FILE* pMF, int iTrack, tMIDI_TEXT iType, const char* pTxt);

// A Note On now (note 0-127, velocity limited to 0-127) and a pending Note Off
// iLength later, which the writer emits when the track's time passes it. At
// most 64 notes can be pending on a track. With bAutoInc the track's time then
// moves on by the note's length.
BOOL midiTrackAddNote(MIDI_FILE* pMF, int iTrack, int iNote, int iLength, int iVol, BOOL bAutoInc,
                      BOOL bOverrideLength);
// Moves the track's time on by a length (see above).
BOOL midiTrackAddRest(MIDI_FILE* pMF, int iTrack, int iLength, BOOL bOverridePPQN);
// Moves the track's time on: Note Offs that end within the step are written,
// the rest of the step stays pending for the next event.
BOOL midiTrackIncTime(MIDI_FILE* pMF, int iTrack, int iDeltaTime, BOOL bOverridePPQN);
// Writes the pending Note Offs that end by dwEndTimePos (all of them with
// bFlushToEnd, the time then being the latest note end or the track's pending
// time, whichever is later); the track's time becomes the end time.
BOOL midiFileFlushTrack(MIDI_FILE* pMF, int iTrack, BOOL bFlushToEnd, DWORD dwEndTimePos);
// Moves whichever of the two tracks is behind on to the other's time.
BOOL midiFileSyncTracks(MIDI_FILE* pMF, int iTrack1, int iTrack2);
// The tick of the track's last written event; 0 on failure.
int midiTrackGetEndPos(MIDI_FILE* pMF, int iTrack);
