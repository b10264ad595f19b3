// The frame loop's and the parameter driver's hooks: where the layers above
// the engine (the studio, the live layer, the capture) step in. The engine
// calls each when it is set and never sets one itself; the program sets
// them all in one place at start (program/hooks.cpp), the capture its own.
// In the order they run in a frame:
#pragma once

// display(), before anything is drawn or a held picture shown: the live
// layer's poll in the plain show (OSC, the timecode chase, MTC out), so a
// jump it makes lands on the frame drawn next.
extern void (*frame_begin)();

// display(), once the frame's picture is complete in window_framebuffer,
// before the buffers are swapped: the start time's jump and --loop's new
// round in the plain show, the studio's overlay, the capture's read-back.
extern void (*frame_complete)();

// ShowLogic(), before the parameter driver's step: the live input that
// arrived since the last step, applied to the slots (the MIDI input's ring
// drained), so live events land before the next frame.
extern void (*live_input_poll)();

// The parameter driver, whenever it writes a slot (a note-on or parameter
// of the timeline, or a live event), but not while a jump replays the run
// quietly: the live layer's OSC accents.
extern void (*shader_param_written)(int slot, int value);
