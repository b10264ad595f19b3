// The live layer: the show played and synchronised live, as the command line
// asks. A MIDI input port whose notes and controllers drive the parameter
// slots through the mapping file's live rows (--midi-in), OSC control and
// subscriptions (--osc), the music clock following MIDI Time Code from that
// input (--chase mtc), and the show's own time sent as MTC (--mtc-out).
//
// Like the studio it is a layer over the show. The program installs its
// parts as the frame loop's and the parameter driver's hooks
// (program/hooks.cpp): LiveDrainInput before each driver step, so that live
// events land before the next frame; LivePollFrame before each frame is
// drawn; LiveSendAccent with every slot written; and in the studio its
// overlay line. It moves the show through the transport it is given
// (engine/show/transport.h), which writes the lines of its jumps and
// pauses; where that transport takes remote control (the studio's), OSC
// also reaches the studio's other actions, given as a LiveRemote;
// elsewhere it may only set slots and subscribe.
#pragma once

#include <string>

struct LiveOptions;
struct Transport;

// The studio's actions that OSC reaches beside the transport's: loop the
// current scene (1 on, 0 off, -1 toggle), one frame back or forward, reload
// everything, save the picture, the overlay (1, 0, -1).
struct LiveRemote {
    void (*loop)(int on);
    void (*step)(int direction);
    void (*reload)();
    void (*save)();
    void (*overlay)(int on);
};

// --midi-in list or --mtc-out list: prints the port names, one a line.
// Returns the exit status: 0, or 1 with a line on standard error when there
// is no port.
int LiveListPorts(bool output);

// Opens what the options ask for, before start-up, so that a port that does
// not exist ends the run before any window opens: false with one line in
// *error. The transport says "midi in PORT" when the input opens ("studio:
// midi in PORT" in the studio, "live: midi in PORT" elsewhere); likewise
// for OSC and MTC out. `remote` is null outside the studio.
bool LiveOpen(const LiveOptions& options, const Transport* transport, const LiveRemote* remote,
              std::string* error);
// What LiveOpen opened: the MIDI input, the OSC server.
bool LiveMidiInOpen();
bool LiveOscOpen();

// Once per frame before it is drawn, on the main thread: OSC messages, the
// chase, the subscribers' messages, the MTC sender's report. Never waits.
void LivePollFrame();
// A slot written by the show: sent to the OSC subscribers as an accent.
void LiveSendAccent(int slot, int value);
// The last live event, for the studio's overlay (empty: none yet).
const char* LiveOverlayLine();

// Closes the ports and the server, and says how many MIDI messages were
// lost to overflow if any were.
void LiveClose();

// The MIDI input that came since the last call, applied to the slots
// through the mapping's live rows (and the timecode fed to the chase).
void LiveDrainInput();

// The live events the show applied, for whoever keeps them (the studio's
// recording; null: nobody): a channel message from the input port named
// `port` (after the live rows took it), an OSC slot write.
extern void (*live_midi_applied)(const std::string& port, const unsigned char* bytes, int size);
extern void (*live_slot_applied)(int slot, int value, int type);

// For tests: the ring the MIDI input fills.
struct LiveRing;
LiveRing* LiveInputRing();
