// Chasing MIDI Time Code: what the show must do, frame by frame, so that its
// music clock follows the timecode that the decoder reads.
//
// - Lock: once the decoder knows a running time, the show jumps to it (plus
//   the offset) and plays.
// - Locked: the soundtrack plays on its own clock; when the music time and
//   the timecode's differ by more than two frames of the timecode (the
//   timecode jumped, or the clocks drifted that far apart), the show jumps,
//   once the decoder's estimate has settled again (a whole filter of quarter
//   frames since it started afresh: two frames), so that quarter frames held
//   up on their way do not throw the show back and forth.
//   A smaller difference of more than one video frame (1/60 s) that lasts
//   300 ms is put right with a jump too, at most once every 2 s: a jump
//   lands late by up to a block of the sound device (the new position is
//   heard from the next block on) and by the MIDI transport, and a second
//   one shortly after the lock usually lands closer. A show whose jumps take
//   time while its music waits lands late by that time: the chase learns
//   it from its landings and aims its jumps that far ahead.
// - Dropout: when the quarter frames stop, the show runs on for one second,
//   then pauses where it is until the timecode comes back, and locks again.
//   Quarter frames that come back within that second, with the show still
//   within two frames of them, find it locked as it is.
// - A locate (full-frame message) moves the show there at once, paused or
//   playing as it is.
// A timecode before the show's start holds the show paused at 0 until the
// music time reaches 0; past the end, it holds the end.
//
// The chase decides; the caller acts (through the studio's actions in the
// studio, so that each jump writes its line, or the engine's elsewhere).
#pragma once

#include "live/mtc.h"

enum {
    CHASE_RUN_ON_MS = 1000,      // how long the show runs on after the timecode stops
    CHASE_FINE_AFTER_MS = 300,   // how long a difference of over a video frame may last
    CHASE_FINE_EVERY_MS = 2000,  // the least time between two such corrections
};

// One video frame: the accuracy the chase keeps, in ms.
constexpr double CHASE_FINE_MS = 1000.0 / 60.0;

enum ChaseState {
    CHASE_WAITING,    // no timecode yet, or stopped after a dropout: the show as it is
    CHASE_LOCKED,     // playing at the timecode
    CHASE_RUN_ON,     // the timecode stopped less than a second ago: playing on
    CHASE_HELD,       // the timecode lies outside the show: paused at its edge
};

struct Chase {
    double offset_ms = 0.0;   // music time = timecode time + offset
    double end_ms = 0.0;      // the show's last music time
    int state = CHASE_WAITING;
    double off_since_ms = -1.0;     // since when the difference is over a video frame; -1: it is not
    double last_jump_ms = -1e18;    // when the chase last jumped while locked
    // How late the show's jumps land behind the timecode (the plain show's
    // music waits while a jump brings the show there): the jumps to a
    // running timecode aim that far ahead. ChaseLanded keeps it.
    double lead_ms = 0.0;
};

enum ChaseActionKind {
    CHASE_NOTHING,
    CHASE_JUMP,       // jump to ms, playing or paused as the show is
    CHASE_PLAY_AT,    // jump to ms and play
    CHASE_PAUSE_AT,   // jump to ms and pause
    CHASE_PAUSE,      // pause where the show is
};

struct ChaseAction {
    int kind = CHASE_NOTHING;
    double ms = 0.0;
};

// One decision at steady time now_ms, for a show whose music time is
// music_ms (read at the same moment) and which is paused or playing.
ChaseAction ChaseStep(Chase* chase, MtcDecoder* decoder, double now_ms, double music_ms, bool paused);

// After a jump to a running timecode: the music time music_ms at steady
// time now_ms, read as the jump is done. How far it landed behind the
// timecode corrects the lead of the next jumps (0 to 1 s), when the
// decoder's estimate has settled.
void ChaseLanded(Chase* chase, const MtcDecoder& decoder, double now_ms, double music_ms);
