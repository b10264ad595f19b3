// Sending the show's own time as MIDI Time Code, so that a DAW or a lighting
// desk can follow the show. A thread of its own sends the quarter frames on
// time (four per frame, on the steady clock between two of the main
// thread's reports), a full-frame message after every jump and while the
// show stands (a locate), and nothing while it stands still at one place.
#pragma once

#include <string>

// Opens the output port (found as --midi-in finds its port). False with a
// one-line reason.
bool MtcOutOpen(const std::string& wanted, int rate, std::string* opened, std::string* error);
// Starts the sending thread.
void MtcOutStart();
// The show's music time now and whether it plays: the main thread reports
// once per frame, without waiting.
void MtcOutReport(double music_ms, bool playing);
// Stops the thread and closes the port.
void MtcOutStop();
