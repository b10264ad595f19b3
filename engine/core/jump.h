// Jumps: the whole show brought to a music time, as a run from 0 has it
// there.
#pragma once

// Moves the soundtrack to ms (the sample frame nearest to it, or the
// soundtrack's end) and brings every subsystem to the music time it lands
// on: the playlist with the scene and its start, the console and the
// recorded typing, the parameter driver, the scenes' own state, the video;
// the offscreen targets start fresh. A playing soundtrack plays on from
// there, a paused one stays paused, one that has not started yet starts
// there. Returns the music time landed on (millis).
float JumpTo(float ms);

// The video's clock in the studio: seconds of music time, as the frame loop
// last read it, so that pausing the music holds the video too. Given to the
// player with OggPlayer::use_clock before start-up.
double VideoClockSeconds();
// Sets that clock from millis; call before each frame is drawn.
void UpdateVideoClock();

// Installation mode (--loop): once the music has played to the soundtrack's
// end, the show starts again from 0 as a fresh run has it there (a jump to
// 0, the soundtrack playing on from there) and the line "--- VORNAK ENGINE:
// the end; the show starts again (round N)" is written. Does nothing before
// the music has started or before its end. True when it started again.
bool StartAgainAtEnd();
