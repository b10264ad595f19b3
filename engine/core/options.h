// vornak's command line: the show as it is, the show from another moment,
// or the studio mode. Without options the show runs exactly as it always
// has; options the windowing toolkit knows (-display, -geometry, ...) are
// handed on to it.
#pragma once

#include <string>
#include <vector>

// The music time a start may lie in, in seconds: the soundtrack with the last
// scene held to its end.
constexpr double SHOW_END_SECONDS = 322.0;

struct ShowOptions {
    bool help = false;
    bool studio = false;            // --studio
    bool from_given = false;        // --from SECONDS
    double from = 0.0;              // seconds of music time, 0 to SHOW_END_SECONDS
    std::vector<std::string> toolkit_args;   // argv[0] and the toolkit's own options, in order
};

// Parses argv[1..argc-1]. False with a one-line reason in *error for an
// unknown option or argument, a missing or malformed number, or a time
// outside 0 to SHOW_END_SECONDS.
bool ParseShowOptions(int argc, char** argv, ShowOptions* options, std::string* error);

// The --help text: the options and the studio mode's keys.
const char* ShowUsage();
