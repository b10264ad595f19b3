#include "engine/core/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

// The windowing toolkit's own options; the first two take a value.
static const char* const TOOLKIT_OPTIONS_WITH_VALUE[] = {"-display", "-geometry"};
static const char* const TOOLKIT_FLAGS[] = {"-direct", "-indirect", "-iconic", "-gldebug", "-sync"};

static const int MIN_WINDOW_SIDE = 16;
static const int MAX_WINDOW_SIDE = 16384;

// Parses a whole string as a finite number; nothing else may follow it.
static bool ParseNumber(const std::string& text, double* value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Digits only, no sign, at most 9 of them.
static bool ParseCount(const std::string& text, long* value)
{
    if (text.empty() || text.size() > 9 || strspn(text.c_str(), "0123456789") != text.size()) return false;
    *value = strtol(text.c_str(), nullptr, 10);
    return true;
}

static bool ReadFrom(const std::string& text, ShowOptions* o, std::string* error)
{
    double seconds = 0.0;
    if (!ParseNumber(text, &seconds)) {
        *error = "--from needs a time in seconds, not '" + text + "'";
        return false;
    }
    if (seconds < 0.0) {
        *error = "--from " + text + " lies before the start of the show";
        return false;
    }
    o->from = seconds;
    o->from_given = true;
    return true;
}

static bool ReadSize(const std::string& text, ShowOptions* o, std::string* error)
{
    size_t x = text.find('x');
    long w = 0, h = 0;
    if (x == std::string::npos || !ParseCount(text.substr(0, x), &w) || !ParseCount(text.substr(x + 1), &h)) {
        *error = "--size needs the window's width and height in pixels, as 1280x720, not '" + text + "'";
        return false;
    }
    if (w < MIN_WINDOW_SIDE || h < MIN_WINDOW_SIDE || w > MAX_WINDOW_SIDE || h > MAX_WINDOW_SIDE) {
        *error = "--size " + text + ": each side must be 16 to 16384 pixels";
        return false;
    }
    o->width = (int)w;
    o->height = (int)h;
    o->size_given = true;
    return true;
}

static bool ReadRenderScale(const std::string& text, ShowOptions* o, std::string* error)
{
    double scale = 0.0;
    if (!ParseNumber(text, &scale)) {
        *error = "--render-scale needs a number from 0.25 to 1, not '" + text + "'";
        return false;
    }
    if (scale < MIN_RENDER_SCALE || scale > MAX_RENDER_SCALE) {
        *error = "--render-scale " + text + " lies outside 0.25 to 1";
        return false;
    }
    o->render_scale = scale;
    return true;
}

static bool ReadNonEmpty(const char* option, const std::string& text, std::string* out, std::string* error)
{
    if (text.empty()) {
        *error = std::string(option) + " needs a value, not an empty one";
        return false;
    }
    *out = text;
    return true;
}

static bool IsOneOf(const std::string& arg, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (arg == names[i]) return true;
    return false;
}

// The options that take a value, each with its reader.
static bool ReadValue(const std::string& name, const std::string& value, ShowOptions* o, std::string* error)
{
    if (name == "--from") return ReadFrom(value, o, error);
    if (name == "--size") return ReadSize(value, o, error);
    if (name == "--render-scale") return ReadRenderScale(value, o, error);
    if (name == "--audio-device") return ReadNonEmpty("--audio-device", value, &o->audio_device, error);
    return ReadNonEmpty("--data", value, &o->data_dir, error);
}

static const char* const VALUE_OPTIONS[] = {"--from", "--size", "--render-scale", "--audio-device", "--data"};

// The options that take none, and the flag each sets.
static bool* Flag(const std::string& name, ShowOptions* o)
{
    if (name == "--help" || name == "-h") return &o->help;
    if (name == "--studio") return &o->studio;
    if (name == "--fullscreen") return &o->fullscreen;
    if (name == "--list-audio-devices") return &o->list_audio_devices;
    if (name == "--no-audio") return &o->no_audio;
    if (name == "--loop") return &o->loop;
    return nullptr;
}

bool ParseShowOptions(int argc, char** argv, ShowOptions* o, std::string* error)
{
    o->toolkit_args.assign(1, argc > 0 ? argv[0] : "vornak");
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        std::string name = arg, value;
        size_t eq = arg.find('=');
        bool inline_value = arg.rfind("--", 0) == 0 && eq != std::string::npos;
        if (inline_value) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        if (bool* flag = Flag(name, o)) {
            if (inline_value) {
                *error = name + " takes no value";
                return false;
            }
            *flag = true;
        } else if (IsOneOf(name, VALUE_OPTIONS, sizeof VALUE_OPTIONS / sizeof *VALUE_OPTIONS)) {
            if (!inline_value) {
                if (i + 1 >= argc) {
                    *error = name + " needs a value (vornak --help lists the options)";
                    return false;
                }
                value = argv[++i];
            }
            if (!ReadValue(name, value, o, error)) return false;
        } else if (IsOneOf(arg, TOOLKIT_OPTIONS_WITH_VALUE, 2)) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            o->toolkit_args.push_back(arg);
            o->toolkit_args.push_back(argv[++i]);
            if (arg == "-display") o->display = argv[i];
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
    if (o->no_audio && !o->audio_device.empty()) {
        *error = "--audio-device and --no-audio exclude each other";
        return false;
    }
    return true;
}

bool CheckStartTime(const ShowOptions& o, double end_seconds, std::string* error)
{
    if (!o.from_given || o.from <= end_seconds) return true;
    char text[160];
    snprintf(text, sizeof text, "--from %.3f lies past the end of the soundtrack (%.3f s)", o.from, end_seconds);
    *error = text;
    return false;
}

std::string ShowUsage(double end_seconds)
{
    char range[64] = "the soundtrack's end";
    if (end_seconds > 0.0) snprintf(range, sizeof range, "%.3f, the soundtrack's end", end_seconds);
    std::string text =
           "Usage: vornak [OPTIONS]\n"
           "Plays the show: a window, the soundtrack and seven scenes timed by the music.\n"
           "It finds its data (data/, vellumar_shaders/, vellumar_fonts/) in the current\n"
           "folder, else in the source folder it was built from, else where --data says.\n"
           "\n"
           "  --from SECONDS        start the show at that moment of the music (0 to RANGE),\n"
           "                        after the usual loading, showing what a run from the\n"
           "                        start shows there\n"
           "  --studio              the studio mode, for making and tuning the show: seek,\n"
           "                        pause, loop, live reload of the data and an overlay\n"
           "  --fullscreen          fill the screen the window opens on\n"
           "  --size WxH            the window's size in pixels (default 640x360)\n"
           "  --render-scale S      draw the scenes at S times the window's size (0.25 to 1,\n"
           "                        default 1) and scale the picture up to the window: for\n"
           "                        a machine too slow for the full size\n"
           "  --audio-device NAME   play on this sound device (default: the system's)\n"
           "  --list-audio-devices  list the sound devices by name and exit\n"
           "  --no-audio            play without a sound card, silently, on the same clock\n"
           "  --loop                installation mode: at the end, start again from the\n"
           "                        beginning, until a key is pressed\n"
           "  --data DIR            the folder that holds data/\n"
           "  --help                show this text and exit\n"
           "\n"
           "Without --studio any key quits. In the studio mode:\n"
           "  Space           pause / resume (music, clock, video and parameters together)\n"
           "  Left / Right    5 s back / forward\n"
           "  Down / Up       60 s back / forward\n"
           "  Page Up / Down  the start of the previous / next scene\n"
           "  Home            the start of the show\n"
           "  , / .           one frame back / forward while paused\n"
           "  1 ... 7         the start of that scene\n"
           "  L               loop: over the range when one is set, else the current scene\n"
           "                  (again: off)\n"
           "  M               bookmark the present moment (in data/bookmarks.txt)\n"
           "  [ / ]           the bookmark before / after the present moment\n"
           "  F               full screen on / off\n"
           "  H               hide / show the overlay\n"
           "  T               hide / show the timeline strip\n"
           "  S               save the picture to out/studio-<seconds>.png\n"
           "  R               reload every shader, picture, the mapping and the MIDI file now\n"
           "  Q, Escape       quit\n"
           "The mouse on the timeline strip: a click jumps there; a drag scrubs (paused,\n"
           "every move shows and sounds the moment under the pointer; playing, the jump\n"
           "comes on release); Shift+drag sets a loop range (Shift+click clears it); the\n"
           "wheel zooms around the pointer; a drag with the right button pans.\n"
           "The studio watches data/shaders/, data/gfx/, data/music/mapping.txt,\n"
           "data/music/music.mid and data/bookmarks.txt and reloads a file once it has\n"
           "been quiet for 100 ms. It writes one line on standard output for every\n"
           "action (\"studio: ...\").\n";
    size_t at = text.find("RANGE");
    if (at != std::string::npos) text.replace(at, 5, range);
    return text;
}
