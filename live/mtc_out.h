// Sending the show's own time as MIDI Time Code, so that a DAW or a lighting
// desk can follow the show. A thread of its own sends the quarter frames on
// time (four per frame, on the steady clock from the main thread's last
// report). While the show plays, the quarter frames only go forward: the
// show's own jumps, counted by the engine, are the only moments a full-frame
// message goes out; a report a little behind the last one holds the
// quarter frames until the time catches up, and after a stall of the
// thread the sequence goes on from the present frame, never back. While the
// show stands, a full-frame message names each new place it stands at (a
// locate), and nothing goes out while it stands still at one place.
#pragma once

#include <string>
#include <vector>

#include "live/mtc.h"

// Opens the output port (found as --midi-in finds its port). False with a
// one-line reason.
bool MtcOutOpen(const std::string& wanted, int rate, std::string* opened, std::string* error);
// Starts the sending thread.
void MtcOutStart();
// The show's music time music_ms at steady time steady_ms (read at one
// moment), whether it plays, and how many jumps the show has made
// (jump_count): the main thread reports once per frame, without waiting.
void MtcOutReport(double music_ms, double steady_ms, bool playing, unsigned long jumps);

// The sender's decisions, one step at a time (for the thread and for
// tests): what to send for the show's time ms on the steady clock.
struct MtcOutState {
    int rate = MTC_30;            // MtcRate
    long last_quarter = -1;       // the last quarter frame sent while playing; -1: none
    double located_ms = -1.0;     // where a standing show was last located; -1: nowhere
    unsigned long jumps = 0;      // the jump count last seen
};
struct MtcOutMessage {
    unsigned char bytes[10];
    int size;
};
// The messages due now for a show at ms (playing or standing) after `jumps`
// jumps, in order; returns how long to wait, in ms, before the next step
// may have something to send.
double MtcOutStep(MtcOutState* state, double ms, bool playing, unsigned long jumps,
                  std::vector<MtcOutMessage>* messages);
// Stops the thread and closes the port.
void MtcOutStop();
