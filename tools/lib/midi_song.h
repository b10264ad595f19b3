// The production's song as a Standard MIDI File, and the mapping file that
// ties its tracks to the show's parameter slots. Written with our own MIDI
// writer; the soundtrack is synthesized from the same file.
//
// Timing: 384 ticks per quarter note at 465408 us per quarter (128.92 BPM),
// so one tick is exactly 1.212 ms, the factor the parameter driver uses. The
// song's sections change on the beat nearest each scene boundary (0, 111844,
// 148800, 184000, 188737, 264000, 300000 ms) and every track ends at tick
// 264026, 319999.5 ms.
//
// Tracks (names of at most 8 characters, as the timeline keeps them):
//   0 "song"    tempo, time and key signature (D minor), section markers
//   1 "drums"   channel 10, General MIDI kit; kick (36) on the beats
//   2 "bass"    channel 2, Synth bass 1
//   3 "pad"     channel 3, Pad 2 (Warm): one chord per bar, Dm Bb F C
//   4 "lead"    channel 4, sawtooth lead melody
//   5 "accent"  channel 5, Vibraphone: one note per bar, and in the eye scene
//               one sixteenth per beat with note 65 (F) on every downbeat,
//               struck again an eighth later in every other bar (the flash
//               bars); starts with a Note On at tick 0
//   6 "flash"   channel 16, no notes: controller 12 at 127 for the sixteenth
//               of the flash bars' downbeat in the eye scene, 0 otherwise
#pragma once

enum {
    SONG_PPQN = 384,
    SONG_TEMPO_US = 465408,  // microseconds per quarter note
    SONG_END_TICK = 264026,  // end of every track: 319999.5 ms
};

// The mapping rows: accent drives slot 0 as a trigger, flash slot 1 as a
// parameter. The accent row comes first: the driver serves a row only while
// the rows above it have events due, and accent has an event at every flash
// event's tick.
extern const char* const song_mapping_text;

// Writes the song to path. False when the file cannot be written.
bool WriteSongMIDI(const char* path);
// Writes song_mapping_text to path. False when the file cannot be written.
bool WriteSongMapping(const char* path);
