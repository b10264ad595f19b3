// The frame driver: plays the show in place of the toolkit's main loop, on a
// virtual clock that advances exactly one frame's time per frame.
//
// The music clock reads the soundtrack's position through the audio layer as
// in the show; here that position comes from the layer's virtual clock. The
// video player follows the same clock and waits for the picture due at each
// frame's time. The frames are those of the straight run from 0 at the
// capture's rate (engine/show/jump.h): frame k of the range is grid frame
// first + k, showing music sample (first + k) * 44100 / fps; before it is
// drawn the logic step runs as often as the show's 16 ms timer would have
// fired since the previous frame (at least once), and display() runs it
// once more after the frame, as in the show. A range that does not start at
// 0 starts with a jump there and its pre-roll. Nothing depends on how fast
// the machine is, so every run draws the same frames.
#pragma once

#include <cstdint>

// The soundtrack's sample rate: virtual time is counted in its samples.
constexpr int64_t MUSIC_RATE = 44100;

// Makes the video player follow the virtual clock. Before start-up (before
// the player is made).
void UseVirtualVideoClock();

// Switches the audio layer to the virtual clock and cues the soundtrack at
// grid frame first_frame at fps (or at its end, if that lies past it), so
// that the show's first music step reads that position. After start-up,
// before loading ends. False when the audio layer refuses.
bool UseVirtualMusicClock(int64_t first_frame, int fps);

// Runs display() until the loader has loaded everything; the last loading
// frame's logic step starts the music at the virtual clock's start. A range
// that starts later then jumps there and draws the pre-roll (unrecorded):
// the first frame is the one a capture from 0 draws there.
void RunLoadingPhase();

// The first sample of frame k, counted from the range's start.
int64_t FrameSample(long k);

// Draws frame k (k = 0, 1, 2, ... in order): sets the virtual clock to the
// frame's time, runs the logic steps due and calls display(), which hands the
// finished picture to frame_complete.
void RunFrame(long k);
