// The studio's option (--studio) and the help on its keys, its mouse and
// the files it watches. The program offers each option of the command line
// to this table (program/options.h).
#pragma once

#include <string>

#include "engine/show/cmdline.h"

struct StudioOptions {
    bool studio = false;   // --studio: the studio mode
};

OptionKind StudioOptionKind(const std::string& name);
bool ReadStudioOption(const std::string& name, const std::string& value, StudioOptions* options, std::string* error);

// The option's lines of --help, and the paragraph on the keys and the mouse.
std::string StudioOptionsHelp();
std::string StudioKeysHelp();
