// The live layer's options: a MIDI input whose notes and controllers play
// the slots (--midi-in), OSC control (--osc, --osc-bind), the music clock
// chasing MIDI Time Code (--chase mtc, --chase-offset) and the show's time
// sent as MTC (--mtc-out, --mtc-rate). The program offers each option of
// the command line to this table (program/options.h).
#pragma once

#include <string>
#include <vector>

#include "engine/show/cmdline.h"
#include "live/mtc.h"

struct LiveOptions {
    std::string midi_in;            // --midi-in PORT: a MIDI input port ("list": list them and exit)
    int osc_port = 0;               // --osc PORT: OSC on this UDP port (0: none)
    std::string osc_bind = "127.0.0.1";  // --osc-bind ADDRESS
    bool chase_mtc = false;         // --chase mtc: the music clock follows MTC on --midi-in
    double chase_offset = 0.0;      // --chase-offset SECONDS: music time = timecode + this
    std::string mtc_out;            // --mtc-out PORT: send the show's time as MTC ("list": list them)
    int mtc_rate = MTC_30;          // --mtc-rate FPS
    std::vector<std::string> given; // the options read, by name, in order
};

// Whether `name` is one of the live options (all take a value).
OptionKind LiveOptionKind(const std::string& name);
// Reads one. False with a one-line reason for an empty port name, a port
// outside 1 to 65535, an address that is not a numeric IPv4 or IPv6 one, a
// chase other than mtc, an offset beyond a day, an MTC rate other than 24,
// 25, 29.97 or 30.
bool ReadLiveOption(const std::string& name, const std::string& value, LiveOptions* options, std::string* error);
// The options that need another one: --chase without --midi-in (or with
// --midi-in list), --osc-bind without --osc, --chase-offset without
// --chase, --mtc-rate without --mtc-out.
bool CheckLiveOptions(const LiveOptions& options, std::string* error);

// Whether any live option is on.
bool LiveOptionsGiven(const LiveOptions& options);

// The lines of --help for these options, and the paragraph on the OSC
// addresses.
std::string LiveOptionsHelp();
std::string LiveOscHelp();
