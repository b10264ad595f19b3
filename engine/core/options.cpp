#include "studio/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

// The windowing toolkit's own options; the first two take a value.
static const char* const TOOLKIT_OPTIONS_WITH_VALUE[] = {"-display", "-geometry"};
static const char* const TOOLKIT_FLAGS[] = {"-direct", "-indirect", "-iconic", "-gldebug", "-sync"};

// Parses a whole string as a finite number; nothing else may follow it.
static bool ParseSeconds(const std::string& text, double* value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

static bool ReadFrom(const std::string& text, ShowOptions* o, std::string* error)
{
    double seconds = 0.0;
    if (!ParseSeconds(text, &seconds)) {
        *error = "--from needs a time in seconds, not '" + text + "'";
        return false;
    }
    if (seconds < 0.0 || seconds > SHOW_END_SECONDS) {
        *error = "--from " + text + " lies outside the show (0 to 322 s)";
        return false;
    }
    o->from = seconds;
    o->from_given = true;
    return true;
}

static bool IsOneOf(const std::string& arg, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (arg == names[i]) return true;
    return false;
}

bool ParseShowOptions(int argc, char** argv, ShowOptions* o, std::string* error)
{
    o->toolkit_args.assign(1, argc > 0 ? argv[0] : "vornak");
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            o->help = true;
        } else if (arg == "--studio") {
            o->studio = true;
        } else if (arg == "--from") {
            if (i + 1 >= argc) {
                *error = "--from needs a time in seconds";
                return false;
            }
            if (!ReadFrom(argv[++i], o, error)) return false;
        } else if (arg.rfind("--from=", 0) == 0) {
            if (!ReadFrom(arg.substr(7), o, error)) return false;
        } else if (IsOneOf(arg, TOOLKIT_OPTIONS_WITH_VALUE, 2)) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            o->toolkit_args.push_back(arg);
            o->toolkit_args.push_back(argv[++i]);
        } else if (IsOneOf(arg, TOOLKIT_FLAGS, 5)) {
            o->toolkit_args.push_back(arg);
        } else if (!arg.empty() && arg[0] == '-') {
            *error = "unknown option '" + arg + "' (vornak --help lists the options)";
            return false;
        } else {
            *error = "unexpected argument '" + arg + "' (vornak --help lists the options)";
            return false;
        }
    }
    return true;
}

const char* ShowUsage()
{
    return "Usage: vornak [--from SECONDS] [--studio]\n"
           "Plays the show: a window, the soundtrack and seven scenes timed by the music.\n"
           "Run it from the folder that holds data/, vellumar_shaders/ and vellumar_fonts/.\n"
           "\n"
           "  --from SECONDS  start the show at that moment of the music (0 to 322),\n"
           "                  after the usual loading, showing what a run from the start\n"
           "                  shows there\n"
           "  --studio        the studio mode, for making and tuning the show: seek,\n"
           "                  pause, loop, live reload of the data and an overlay\n"
           "  --help          show this text and exit\n"
           "\n"
           "Without --studio any key quits. In the studio mode:\n"
           "  Space           pause / resume (music, clock, video and parameters together)\n"
           "  Left / Right    5 s back / forward\n"
           "  Down / Up       60 s back / forward\n"
           "  Page Up / Down  the start of the previous / next scene\n"
           "  Home            the start of the show\n"
           "  , / .           one frame back / forward while paused\n"
           "  L               loop the current scene (again: off)\n"
           "  H               hide / show the overlay\n"
           "  S               save the picture to out/studio-<seconds>.png\n"
           "  R               reload every shader, picture, the mapping and the MIDI file now\n"
           "  Q, Escape       quit\n"
           "The studio watches data/shaders/, data/gfx/, data/music/mapping.txt and\n"
           "data/music/music.mid and reloads a file once it has been quiet for 100 ms.\n"
           "It writes one line on standard output for every action (\"studio: ...\").\n";
}
