// OSC messages to the show, read and checked: what a packet asks for, or
// why it is not taken. Reading allocates only inside liblo's decoder and
// never trusts the packet: a size, a type tag or an argument that is not
// what the address needs is a refusal, not a guess.
//
// The addresses (numbers may be int32, int64, float or double; integers
// must be whole):
//   /vornak/jump SECONDS      jump to that music time (0 to 322)
//   /vornak/pause, /vornak/play
//   /vornak/scene N           jump to the start of scene N (1 to 7)
//   /vornak/loop [0|1]        loop the current scene; without a value, toggle
//   /vornak/step -1|1         one frame back or forward while paused
//   /vornak/reload            reload every shader, picture, the mapping and the MIDI file
//   /vornak/save              save the picture to out/studio-<seconds>.png
//   /vornak/overlay [0|1]     show or hide the overlay; without a value, toggle
//   /vornak/slot N VALUE [trig|param|0|1]
//                             set parameter slot N (0 to 15) to VALUE
//                             (-32768 to 32767, rounded), as a trigger
//                             (type 0) or a parameter (1); without a type,
//                             the slot keeps the type it has
//   /vornak/subscribe [PORT]  send the show's scene, accents and time to the
//                             sender's address (or its host at PORT)
//   /vornak/unsubscribe [PORT]
// pause, play, reload and save take no value or one number: a button on a
// control surface sends 1 when pressed and 0 when released, and 0 does
// nothing.
#pragma once

#include <cstddef>
#include <string>

enum OscCommandKind {
    OSC_NONE,      // a button's release: nothing to do
    OSC_JUMP,
    OSC_PAUSE,
    OSC_PLAY,
    OSC_SCENE,
    OSC_LOOP,
    OSC_STEP,
    OSC_RELOAD,
    OSC_SAVE,
    OSC_OVERLAY,
    OSC_SLOT,
    OSC_SUBSCRIBE,
    OSC_UNSUBSCRIBE,
};

struct OscCommand {
    int kind = OSC_NONE;
    double seconds = 0.0;   // jump
    int number = 0;         // scene, step, slot, subscribe port (0: the sender's)
    int value = 0;          // slot value
    int type = -1;          // slot type: 0, 1, or -1 (keep)
    int toggle = -1;        // loop, overlay: 0 off, 1 on, -1 toggle
};

// Reads one packet. False with the reason in *why; *address is the
// message's address when it has one (printable characters only, at most
// 64), else "(none)".
bool ParseOscPacket(const void* data, size_t size, OscCommand* command, std::string* address, std::string* why);

// Whether the command is taken outside the studio: only slots and
// subscriptions, so that a show at an event cannot be moved by a packet.
bool OscAllowedOutsideStudio(int kind);

// The show's last music time a jump may reach, in seconds.
constexpr double OSC_JUMP_END_SECONDS = 322.0;
