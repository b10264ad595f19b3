// The live layer: the show played and synchronised live, as the command line
// asks. A MIDI input port whose notes and controllers drive the parameter
// slots through the mapping file's live rows (--midi-in), OSC control and
// subscriptions (--osc), the music clock following MIDI Time Code from that
// input (--chase mtc), and the show's own time sent as MTC (--mtc-out).
//
// Like the studio it is a layer over the show: it hooks into the parameter
// driver (live_input_poll, so that live events land before the next frame)
// and into each frame (LivePollFrame, called by the show's frame hook or,
// in the studio, through studio_live_poll). It moves the show through the
// transport it is given (engine/core/transport.h), which writes the lines
// of its jumps and pauses; where that transport takes remote control (the
// studio's), OSC also reaches the studio's other actions (studio/control.h),
// elsewhere it may only set slots and subscribe.
#pragma once

#include <string>

struct ShowOptions;
struct Transport;

// --midi-in list or --mtc-out list: prints the port names, one a line.
// Returns the exit status: 0, or 1 with a line on standard error when there
// is no port.
int LiveListPorts(bool output);

// Opens what the options ask for, before start-up, so that a port that does
// not exist ends the run before any window opens: false with one line in
// *error. The transport says "midi in PORT" when the input opens ("studio:
// midi in PORT" in the studio, "live: midi in PORT" elsewhere); likewise
// for OSC and MTC out.
bool LiveOpen(const ShowOptions& options, const Transport* transport, std::string* error);

// Once per frame, on the main thread: OSC messages, the chase, the
// subscribers' messages, the MTC sender's report. Never waits.
void LivePollFrame();

// Closes the ports and the server, and says how many MIDI messages were
// lost to overflow if any were.
void LiveClose();

// For tests: the ring the MIDI input fills, and the drain the driver calls.
struct LiveRing;
LiveRing* LiveInputRing();
void LiveDrainInput();
