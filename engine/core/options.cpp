/*
 * Turns the command line into a ShowOptions, and holds the checks and the help text that go with
 * it. ParseShowOptions walks the arguments once: flags set a bool found by Flag, options with a
 * value go through ReadValue to a reader that checks the value before storing it, and the
 * windowing toolkit's own options are collected in toolkit_args. Rules that tie one option to
 * another wait until the walk is over, so the order on the command line does not matter to them.
 * The first problem ends parsing with false and a message in error. CheckStartTime and ShowUsage
 * take the soundtrack's length as an argument, since main learns it only after parsing.
 */
#include "engine/core/options.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

// The windowing toolkit's own options; the first two take a value.
static const char* const TOOLKIT_OPTIONS_WITH_VALUE[] = {"-display", "-geometry"};
// ParseShowOptions searches this table and the one above with the literal counts 5 and 2, so an
// entry added here is found only once the count there grows with it.
static const char* const TOOLKIT_FLAGS[] = {"-direct", "-indirect", "-iconic", "-gldebug", "-sync"};

// Both limits are inclusive. The error message in ReadSize spells out 16 and 16384 itself, so it
// has to change together with these.
static const int MIN_WINDOW_SIDE = 16;
static const int MAX_WINDOW_SIDE = 16384;

// Parses a whole string as a finite number; nothing else may follow it.
static bool ParseNumber(const std::string& text, double* value)
{
    // For an empty string strtod leaves end at the terminating zero and returns 0, so the checks
    // below would let "--from=" through as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would reject a good number.
    errno = 0;
    double v = strtod(text.c_str(), &end);
    // Each test catches something different: errno an overflow such as 1e999, *end trailing text
    // such as "12s", and isfinite the words "inf" and "nan", which strtod accepts. Callers rely on
    // the last one, because a NaN compares false with both ends of a range and would pass their
    // checks.
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

// Digits only, no sign, at most 9 of them.
static bool ParseCount(const std::string& text, long* value)
{
    // Nine digits give at most 999999999, which fits a 32-bit int, so strtol cannot overflow and
    // the callers' casts to int lose nothing. The digit test also refuses the leading spaces and
    // signs that strtol would skip or accept.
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
    // Only the lower bound can be tested here. The upper one is the soundtrack's end, which main
    // passes to CheckStartTime later.
    if (seconds < 0.0) {
        *error = "--from " + text + " lies before the start of the show";
        return false;
    }
    o->from = seconds;
    // Kept apart from the time itself so that "--from 0" still counts as given.
    o->from_given = true;
    return true;
}

static bool ReadSize(const std::string& text, ShowOptions* o, std::string* error)
{
    // Splits at the first lower-case x: "1280x720" gives x = 4 and the parts "1280" and "720". A
    // second x, as in "1280x720x2", stays in the height part, where ParseCount refuses it.
    size_t x = text.find('x');
    long w = 0, h = 0;
    // The npos test has to come first. Without it x + 1 would wrap to 0, both substr calls would
    // return the whole text, and "1280" would be read as 1280x1280.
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
    // Both ends are allowed. The messages write 0.25 and 1 as text, so they must follow the two
    // constants if those change.
    if (scale < MIN_RENDER_SCALE || scale > MAX_RENDER_SCALE) {
        *error = "--render-scale " + text + " lies outside 0.25 to 1";
        return false;
    }
    o->render_scale = scale;
    return true;
}

// Checks only that there is some text; whether a device, port or folder of that name exists is
// found out when main uses it. Empty must be refused because an empty midi_in or mtc_out elsewhere
// means that the option was not given.
static bool ReadNonEmpty(const char* option, const std::string& text, std::string* out, std::string* error)
{
    if (text.empty()) {
        *error = std::string(option) + " needs a value, not an empty one";
        return false;
    }
    *out = text;
    return true;
}

static bool ReadOscPort(const std::string& text, ShowOptions* o, std::string* error)
{
    long port = 0;
    // Port 0 is refused because osc_port == 0 stands for no OSC server in CheckLiveOptions and
    // LiveOptionsGiven.
    if (!ParseCount(text, &port) || port < 1 || port > 65535) {
        *error = "--osc needs a UDP port from 1 to 65535, not '" + text + "'";
        return false;
    }
    o->osc_port = (int)port;
    return true;
}

static bool ReadOscBind(const std::string& text, ShowOptions* o, std::string* error)
{
    // Sixteen bytes hold an IPv6 address, the larger of the two forms inet_pton writes. The bytes
    // are not used afterwards: the call only tests the syntax, and the text itself is stored. A
    // host name such as localhost fails, since inet_pton looks nothing up.
    unsigned char address[16];
    if (inet_pton(AF_INET, text.c_str(), address) != 1 && inet_pton(AF_INET6, text.c_str(), address) != 1) {
        *error = "--osc-bind needs a numeric IPv4 or IPv6 address (such as 127.0.0.1 or ::1), not '" + text + "'";
        return false;
    }
    o->osc_bind = text;
    return true;
}

static bool ReadChase(const std::string& text, ShowOptions* o, std::string* error)
{
    if (text != "mtc") {
        *error = "--chase follows MIDI Time Code only: --chase mtc, not '" + text + "'";
        return false;
    }
    o->chase_mtc = true;
    return true;
}

static bool ReadChaseOffset(const std::string& text, ShowOptions* o, std::string* error)
{
    double seconds = 0.0;
    // The limit is one day in either direction, 24 x 3600 = 86400 seconds.
    if (!ParseNumber(text, &seconds) || seconds < -86400.0 || seconds > 86400.0) {
        *error = "--chase-offset needs seconds from -86400 to 86400, not '" + text + "'";
        return false;
    }
    o->chase_offset = seconds;
    return true;
}

static bool ReadMtcRate(const std::string& text, ShowOptions* o, std::string* error)
{
    // The option stores the position in this list, not the rate: "25" gives 1 and "30" gives 3.
    // The order is that of MIDI Time Code's own rate codes, so it must not be rearranged. The
    // match is on exact text, so "30.0" is refused.
    const char* const rates[] = {"24", "25", "29.97", "30"};
    for (int i = 0; i < 4; i++)
        if (text == rates[i]) {
            o->mtc_rate = i;
            return true;
        }
    *error = "--mtc-rate is 24, 25, 29.97 (drop-frame) or 30, not '" + text + "'";
    return false;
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
    if (name == "--midi-in") return ReadNonEmpty("--midi-in", value, &o->midi_in, error);
    if (name == "--osc") return ReadOscPort(value, o, error);
    if (name == "--osc-bind") return ReadOscBind(value, o, error);
    if (name == "--chase") return ReadChase(value, o, error);
    if (name == "--chase-offset") return ReadChaseOffset(value, o, error);
    if (name == "--mtc-out") return ReadNonEmpty("--mtc-out", value, &o->mtc_out, error);
    if (name == "--mtc-rate") return ReadMtcRate(value, o, error);
    // Everything not matched above is taken as --data. A name added to VALUE_OPTIONS without a
    // line here would therefore overwrite the data folder instead of failing.
    return ReadNonEmpty("--data", value, &o->data_dir, error);
}

// Decides which names ParseShowOptions treats as taking a value; each needs its reader in
// ReadValue.
static const char* const VALUE_OPTIONS[] = {"--from",    "--size",     "--render-scale", "--audio-device",
                                            "--data",    "--midi-in",  "--osc",          "--osc-bind",
                                            "--chase",   "--chase-offset", "--mtc-out",  "--mtc-rate"};

// The live options that only mean something beside another one.
static bool CheckLiveOptions(const std::vector<std::string>& given, const ShowOptions& o, std::string* error)
{
    // Looks at the names as typed, because the stored values cannot tell an option left out from
    // one given its default, such as "--chase-offset 0".
    auto was_given = [&](const char* name) {
        for (const std::string& g : given)
            if (g == name) return true;
        return false;
    };
    if (o.chase_mtc && o.midi_in.empty()) {
        *error = "--chase mtc follows the timecode of a MIDI input: give it with --midi-in PORT";
        return false;
    }
    // With "list" main prints the ports and returns, so there would be no open input to follow.
    if (o.chase_mtc && o.midi_in == "list") {
        *error = "--midi-in list lists the ports and exits; --chase needs a port";
        return false;
    }
    if (was_given("--osc-bind") && o.osc_port == 0) {
        *error = "--osc-bind names the address of the OSC server: give its port with --osc PORT";
        return false;
    }
    if (was_given("--chase-offset") && !o.chase_mtc) {
        *error = "--chase-offset is the offset of --chase mtc, which is not given";
        return false;
    }
    if (was_given("--mtc-rate") && o.mtc_out.empty()) {
        *error = "--mtc-rate is the rate of --mtc-out PORT, which is not given";
        return false;
    }
    return true;
}

bool LiveOptionsGiven(const ShowOptions& o)
{
    // The other live options need no test here: CheckLiveOptions refuses --chase, --chase-offset,
    // --osc-bind and --mtc-rate unless one of these three is present.
    return !o.midi_in.empty() || o.osc_port != 0 || !o.mtc_out.empty();
}

// The options that take none, and the flag each sets.
static bool* Flag(const std::string& name, ShowOptions* o)
{
    if (name == "--help" || name == "-h") return &o->help;
    if (name == "--studio") return &o->studio;
    if (name == "--fullscreen") return &o->fullscreen;
    if (name == "--list-audio-devices") return &o->list_audio_devices;
    if (name == "--no-audio") return &o->no_audio;
    if (name == "--loop") return &o->loop;
    // Null tells ParseShowOptions that the name is no flag, and it goes on to the options with a
    // value.
    return nullptr;
}

// On false, o may already hold the options read before the faulty one. A repeated option
// overwrites the earlier value, so the last one wins. --help gets no special treatment: a mistake
// elsewhere on the line is still reported instead of the help.
bool ParseShowOptions(int argc, char** argv, ShowOptions* o, std::string* error)
{
    // Entry 0 is the program's name, as in any argv, because main hands this list on as the
    // toolkit's argument vector. The fixed name covers an argc of 0.
    o->toolkit_args.assign(1, argc > 0 ? argv[0] : "vornak");
    std::vector<std::string> given;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        std::string name = arg, value;
        size_t eq = arg.find('=');
        // rfind with position 0 tests whether arg starts with "--", so single-dash toolkit options
        // are never split. Only the first equals sign divides: "--data=a=b" gives the value "a=b".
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
                // The next argument is taken as it stands, even with a leading dash, which is what
                // lets "--chase-offset -2" work. Advancing i keeps the loop from reading it again
                // as an option.
                value = argv[++i];
            }
            if (!ReadValue(name, value, o, error)) return false;
            given.push_back(name);
        } else if (IsOneOf(arg, TOOLKIT_OPTIONS_WITH_VALUE, 2)) {
            if (i + 1 >= argc) {
                *error = arg + " needs a value";
                return false;
            }
            o->toolkit_args.push_back(arg);
            // Option and value stay two separate entries, the form in which they arrived.
            o->toolkit_args.push_back(argv[++i]);
            // i already points at the value here. The display name is also kept in o because main
            // checks it with CheckDisplay before start-up.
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
    // Tested after the loop so that either order of the two options is caught.
    if (o->no_audio && !o->audio_device.empty()) {
        *error = "--audio-device and --no-audio exclude each other";
        return false;
    }
    return CheckLiveOptions(given, *o, error);
}

bool CheckStartTime(const ShowOptions& o, double end_seconds, std::string* error)
{
    // A start exactly at the end is allowed. main calls this only with a length above 0, since 0
    // there means the soundtrack could not be read.
    if (!o.from_given || o.from <= end_seconds) return true;
    char text[160];
    // An accepted --from can be as large as 1e300, which %.3f writes with some 300 digits;
    // snprintf cuts the message to the buffer.
    snprintf(text, sizeof text, "--from %.3f lies past the end of the soundtrack (%.3f s)", o.from, end_seconds);
    *error = text;
    return false;
}

std::string ShowUsage(double end_seconds)
{
    // Wording for an unknown length. With a length of 210.5 the next line replaces it and the help
    // reads "0 to 210.500, the soundtrack's end".
    char range[64] = "the soundtrack's end";
    if (end_seconds > 0.0) snprintf(range, sizeof range, "%.3f, the soundtrack's end", end_seconds);
    // The limits and defaults in this text are written by hand, so a change to a check above or to
    // a default has to be repeated here.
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
           "Live control and sync:\n"
           "  --midi-in PORT        play the show live from a MIDI input port (a name, or a\n"
           "                        part of one that only one port has): its notes and\n"
           "                        controllers drive the parameter slots through the\n"
           "                        \"midi-in\" rows of data/music/mapping.txt;\n"
           "                        --midi-in list lists the ports and exits\n"
           "  --osc PORT            take OSC messages on this UDP port (/vornak/...).\n"
           "                        Outside --studio only /vornak/slot, /vornak/subscribe\n"
           "                        and /vornak/unsubscribe are obeyed: a show at an event\n"
           "                        cannot be jumped or paused by a stray packet\n"
           "  --osc-bind ADDRESS    listen on this address instead (default 127.0.0.1, this\n"
           "                        machine only); name another only on a trusted network\n"
           "  --chase mtc           follow the MIDI Time Code arriving on --midi-in: lock to\n"
           "                        it, follow its jumps, pause a second after it stops\n"
           "  --chase-offset S      music time = timecode + S seconds (default 0)\n"
           "  --mtc-out PORT        send the show's time as MIDI Time Code to this output\n"
           "                        port (--mtc-out list lists them)\n"
           "  --mtc-rate FPS        its frame rate: 24, 25, 29.97 (drop-frame) or 30 (default)\n"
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
           "action (\"studio: ...\").\n"
           "\n"
           "OSC addresses (--osc): in the studio /vornak/jump SECONDS, /vornak/pause,\n"
           "/vornak/play, /vornak/scene N, /vornak/loop [0|1], /vornak/step -1|1,\n"
           "/vornak/reload, /vornak/save, /vornak/overlay [0|1]; in the studio and the\n"
           "show /vornak/slot N VALUE [trig|param], /vornak/subscribe [PORT] (then\n"
           "/vornak/scene, /vornak/accent and /vornak/time come back) and\n"
           "/vornak/unsubscribe [PORT].\n";
    // Replaces the first RANGE, the one in the --from entry; 5 is the length of that word. The
    // search is case-sensitive, so "loop range" further down is left alone.
    size_t at = text.find("RANGE");
    if (at != std::string::npos) text.replace(at, 5, range);
    return text;
}
