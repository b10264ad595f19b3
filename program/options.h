// vornak's command line: the show's options (engine/show/options.h), the
// studio's (studio/options.h) and the live layer's (live/options.h), read
// together. Each layer owns its table, its checks and its help; this puts
// them together, hands the windowing toolkit its own options (-display,
// -geometry, ...) and checks what no one layer can see alone.
#pragma once

#include <string>
#include <vector>

#include "engine/show/options.h"
#include "live/options.h"
#include "studio/options.h"

struct ProgramOptions {
    bool help = false;                       // --help, -h
    ShowOptions show;
    StudioOptions studio;
    LiveOptions live;
    std::vector<std::string> toolkit_args;   // argv[0] and the toolkit's own options, in order
    std::string display;                     // the toolkit's -display value, if given
};

// Parses argv[1..argc-1]. Options take their value as the next argument or
// after '=' (--size=1280x720). False with a one-line reason in *error for
// an unknown option or argument, a missing value, a value its layer
// refuses, options of one layer that do not go together, or --loop with
// --chase mtc (the loop starts the show again at its end, while the
// timecode says where the show is). Whether --from lies within the
// soundtrack is CheckStartTime's: the soundtrack is data.
bool ParseProgramOptions(int argc, char** argv, ProgramOptions* options, std::string* error);

// The --help text: every layer's options, the studio's keys and the OSC
// addresses. end_seconds is the soundtrack's end when it is known, else 0.
std::string ProgramUsage(double end_seconds);
