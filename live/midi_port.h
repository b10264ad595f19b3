// MIDI ports through RtMidi, on each MIDI system that answers here: the
// ALSA sequencer (when the machine has one) and JACK (when a server runs;
// JACK_DEFAULT_SERVER names which). Ports are named as their system names
// them ("client:port" in JACK, "client:port 20:0" in ALSA).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "live/ring.h"

class RtMidiOut;

// The names of the input (or output) ports, in the order of the systems.
std::vector<std::string> MidiPortNames(bool output);

// Opens the input port named wanted (exactly, else the one port whose name
// contains it) and sends what it receives into ring: Note On, Note Off and
// Control Change messages, and with timecode MTC quarter-frame and
// full-frame messages; everything else is dropped on RtMidi's thread.
// Nothing is sent until StartMidiIn. False with a one-line reason (no such
// port, more than one, the system refused) otherwise; *opened is the port's
// full name.
bool OpenMidiIn(const std::string& wanted, bool timecode, LiveRing* ring, std::string* opened, std::string* error);
// From now on messages go into the ring (before, they are dropped: the show
// has not begun to take them).
void StartMidiIn();
void CloseMidiIn();
// RtMidi's errors and warnings since the port opened (a lost connection),
// one line, cleared when read; empty when none.
std::string TakeMidiInProblem();

// Opens the output port named wanted, as OpenMidiIn finds it.
std::unique_ptr<RtMidiOut> OpenMidiOut(const std::string& wanted, std::string* opened, std::string* error);

// The steady clock in milliseconds, as the ring's arrival times count it.
double LiveNowMs();
