// Recording takes: while recording is armed (Ctrl+R) and the studio plays,
// every live event the show applies (the MIDI input's notes and
// controllers, OSC slot writes) is kept with the music time of the logic
// step at which it was applied. A pause, a jump (a loop's new pass among
// them) or Ctrl+R again ends the take and writes it to data/takes/ as a
// standard MIDI file (engine/timeline/takes.h), which then plays with the
// others; a take of nothing is not written. Armed, the next play records a
// new take.
#pragma once

#include <string>

// The studio's record key: Ctrl+R, as the toolkit gives it.
const unsigned char RECORD_KEY = 18;

// Ctrl+R: arms recording, or ends the take and disarms.
void StudioToggleRecord();
bool StudioRecording();
// The take being recorded, for the strip; null when none is open.
const struct Take* StudioRecordingTake();
// Ends the take being recorded (written when it holds anything); stays armed.
void StudioEndTake();

// The live layer's events as the show applied them (installed as its seams
// by the program): a MIDI message from an input port, an OSC slot write.
void StudioRecordMIDI(const std::string& port, const unsigned char* bytes, int size);
void StudioRecordSlot(int slot, int value, int type);

// Whether the live MIDI input may be applied at this logic step. While a
// take records, only at the first step of each tick's whole millisecond:
// the driver plays a take's event at the first step whose whole-millisecond
// clock reaches its tick's, so an event applied at a later step of that
// millisecond (the idle steps between frames come a fraction of a
// millisecond apart) would play back a step or two sooner than it was
// performed. The input waits at most the 1.2 ms to the next tick.
bool StudioInputDue();

// The overlay's line while armed ("recording take-003: 12 events"); empty
// otherwise.
std::string StudioRecordLine();

// A click on a take's name in the strip: muted or playing again, kept in
// the mute file beside the takes ("studio: take-001 muted").
void StudioToggleTakeMute(int index);

// Reads data/takes/ again (takes and mute file), with a line per take left
// out; called at the start and when its files change.
void StudioLoadTakes();
