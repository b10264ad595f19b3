// The shader parameter driver: the song's MIDI events become values in 16
// integer slots that scenes read while they draw.
//
// Each call of UpdateShaderParams walks the mapping rows in order and lets
// each row consume at most one event of its track whose time has come:
//
// - an event's time is its tick (dwAbsPos) x 1.212 ms, truncated; the song is
//   written at 384 ticks per quarter at 465408 us per quarter, so that is
//   exact, and the file's own tempo plays no part;
// - a trigger row writes the note of a Note On (velocity 0 included) into its
//   slot, and -1 for any other event (Note Offs, meta events, ...), type 0;
// - a parameter row writes the value of a Control Change, whatever the
//   controller, and -1 for any other event, type 1;
// - the pass ends at the first row whose next event still lies ahead, so
//   rows further down are served only while every row above them has an
//   event due or is exhausted: put the track with the densest events first;
// - a track that falls behind catches up one event per call (the frame loop
//   calls this many times per frame);
// - rows that share a track share its cursor; rows that share a slot both
//   write it, the later row last.
// A Note On is logged with the line "track #t, len L, pos P: dwAbsPos: D
// (millis: M) -> noteon: N".
#pragma once

// Slot values: a note number, a controller value or -1. Slot 0 starts at -1,
// slots 1 to 15 at 0.
extern int scene_shader_params[16];
// How each slot was last written: 0 by a trigger row, 1 by a parameter row.
// Slot 0 starts at -1 (never written), slots 1 to 15 at 0.
extern int scene_shader_param_type[16];

// One pass over the mapping table at the music clock `millis`. Rows whose
// slot lies outside 0-15 consume their events but write nothing. The takes
// that play (engine/timeline/takes.h) apply their events due then around
// it: their MIDI input before the pass, their OSC writes after it.
void UpdateShaderParams();
// The same pass without its log lines and without telling
// shader_param_written: a jump replaying the run's logic steps.
void UpdateShaderParamsQuietly();
// Writes the live positions held (below) into their slots again, after
// the driver has been brought to another time.
void RestoreHeldShaderParams();

// Bringing the driver to a music time (for starting at another moment and
// for the studio's jumps). None of these logs anything.

// The slots and the timeline's read positions as a run begins them.
void ResetShaderParams();
// Moves the driver on from where it stands to music time ms as the logic
// steps of a run would: it stops at every time an event falls due on the way
// and passes until the rows have taken what they take there (which events a
// row held back by the row above it gets depends on that). Earlier times
// than the last one reached change nothing.
void CatchUpShaderParams(float ms);
// ResetShaderParams, then CatchUpShaderParams(ms): the driver as a run from
// 0 leaves it at ms; then the live positions held (below) are written again.
void SeekShaderParams(float ms);

// Live input: events from a performer (a MIDI port, an OSC client) that
// drive the slots beside the file's events. The last write wins, whoever
// made it. Main thread only, like the rest of the driver.

// One MIDI channel message (Note On, Note Off, Control Change; others are
// ignored) through the live rows of the mapping table (mapping.h): every row
// that hears it writes its slot. Returns how many rows wrote.
int ApplyLiveMIDI(const unsigned char* message, int size);

// Writes a slot from outside (OSC): value with type 0 (trigger) or 1
// (parameter). False, writing nothing, for a slot outside 0-15.
bool SetShaderParam(int slot, int value, int type);

// A take's recorded input played back (engine/timeline/takes.h): as
// ApplyLiveMIDI and SetShaderParam, but nothing is held (a take's values
// after a jump come from its own events, replayed) and, quiet, the
// shader_param_written hook is not told.
int ApplyTakeMIDI(const unsigned char* message, int size, bool quiet);
void ApplyTakeSlot(int slot, int value, int type, bool quiet);

// A controller's value is a position (a fader, a knob), not an event: the
// last value each live controller row and SetShaderParam of type 1 wrote
// into a slot is held and written again after SeekShaderParams, so a jump
// does not throw the performer's settings back to the file's. Live notes and
// SetShaderParam of type 0 (a trigger) are moments and are not held (a
// trigger written over a held value ends its hold). ForgetHeldShaderParams
// drops what is held: the mapping's live rows changing (UseMappingRows)
// and the installation loop's new round call it.
void ForgetHeldShaderParams();

// Every slot an event writes while the show plays (the file's events in
// UpdateShaderParams, not the quiet catching up of a seek; the live rows and
// SetShaderParam) is told to the shader_param_written hook
// (engine/state/hooks.h).
