/*
 * Turns the show's command-line options into fields of a ShowOptions, checks them and hands the
 * window, render and sound settings to the engine. ShowOptionKind tells a caller whether a name
 * takes a value. ReadShowOption then sets the flag or passes the value to a reader, which stores
 * it only once it has passed its tests and otherwise puts a reason in *error. The checks across
 * several values come after reading, CheckStartTime once the soundtrack's end is known.
 * ApplyShowOptions leaves the start time, loop, takes, device list and data folder in the struct
 * for the caller to act on.
 */
#include "engine/show/options.h"

#include <cstdio>

#include "audio/audio.h"
#include "engine/music/soundtrack.h"
#include "engine/render/framebuffers.h"
#include "engine/state/frame.h"

// The message in ReadSize spells these limits out as 16 and 16384, so a change here needs one
// there too.
static const int MIN_WINDOW_SIDE = 16;
static const int MAX_WINDOW_SIDE = 16384;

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
    // Kept apart from the time, so that an explicit 0 differs from no option at all.
    o->from_given = true;
    return true;
}

static bool ReadSize(const std::string& text, ShowOptions* o, std::string* error)
{
    size_t x = text.find('x');
    long w = 0, h = 0;
    // Splits at the first x: 1280x720 gives 1280 and 720, while 1280x720x2 leaves 720x2 for
    // ParseWhole. The npos test has to come first, since npos + 1 wraps to 0 and the height would
    // be read from the whole text.
    if (x == std::string::npos || !ParseWhole(text.substr(0, x), &w) || !ParseWhole(text.substr(x + 1), &h)) {
        *error = "--size needs the window's width and height in pixels, as 1280x720, not '" + text + "'";
        return false;
    }
    // The range is tested on the longs, so the casts to int below cannot change the value.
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

static bool ReadNonEmpty(const std::string& name, const std::string& text, std::string* out, std::string* error)
{
    if (text.empty()) {
        *error = name + " needs a value, not an empty one";
        return false;
    }
    *out = text;
    return true;
}

// The options that take none, and the flag each sets.
static bool* Flag(const std::string& name, ShowOptions* o)
{
    if (name == "--fullscreen") return &o->fullscreen;
    if (name == "--list-audio-devices") return &o->list_audio_devices;
    if (name == "--no-audio") return &o->no_audio;
    if (name == "--loop") return &o->loop;
    if (name == "--takes") return &o->takes;
    return nullptr;
}

// Each name here needs its branch in ReadShowOption; one without would be announced as taking a
// value and then refused with the empty-value message.
static const char* const VALUE_OPTIONS[] = {"--from", "--size", "--render-scale", "--audio-device", "--data"};

OptionKind ShowOptionKind(const std::string& name)
{
    // Flag needs a struct to point into. Only whether it finds a flag counts here, so nothing is
    // written to this one.
    ShowOptions scratch;
    if (Flag(name, &scratch)) return OPTION_FLAG;
    for (const char* option : VALUE_OPTIONS)
        if (name == option) return OPTION_VALUE;
    return OPTION_UNKNOWN;
}

bool ReadShowOption(const std::string& name, const std::string& value, ShowOptions* o, std::string* error)
{
    if (bool* flag = Flag(name, o)) {
        *flag = true;
        return true;
    }
    if (name == "--from") return ReadFrom(value, o, error);
    if (name == "--size") return ReadSize(value, o, error);
    if (name == "--render-scale") return ReadRenderScale(value, o, error);
    if (name == "--audio-device") return ReadNonEmpty(name, value, &o->audio_device, error);
    // A refused folder falls through to the message below, which a name that matches no branch
    // reaches as well.
    if (name == DATA_OPTION && ReadDataFolder(value, &o->data_dir)) return true;
    *error = name + " needs a value, not an empty one";
    return false;
}

bool CheckShowOptions(const ShowOptions& o, std::string* error)
{
    if (o.no_audio && !o.audio_device.empty()) {
        *error = "--audio-device and --no-audio exclude each other";
        return false;
    }
    return true;
}

bool CheckStartTime(const ShowOptions& o, double end_seconds, std::string* error)
{
    // The end itself is allowed: with an end of 320.0, --from 320 passes and 320.001 fails.
    if (!o.from_given || o.from <= end_seconds) return true;
    char text[160];
    // snprintf cuts the line to fit the buffer: a time such as 1e300 prints over 300 digits.
    snprintf(text, sizeof text, "--from %.3f lies past the end of the soundtrack (%.3f s)", o.from, end_seconds);
    *error = text;
    return false;
}

std::string ShowOptionsHelp(double end_seconds)
{
    char range[64] = "the soundtrack's end";
    // An end of 0 keeps the words above; 320.0 makes the help read "0 to 320.000, the soundtrack's
    // end".
    if (end_seconds > 0.0) snprintf(range, sizeof range, "%.3f, the soundtrack's end", end_seconds);
    std::string text =
           "  --from SECONDS        start the show at that moment of the music (0 to RANGE),\n"
           "                        after the usual loading, showing what a run from the\n"
           "                        start shows there\n"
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
           "  --takes               play the unmuted takes of data/takes/ (recorded live\n"
           "                        performances) through the mapping's live rows\n"
           "  --data DIR            the folder that holds data/\n";
    // Only the first RANGE is replaced, so no earlier line of the text may contain that word.
    size_t at = text.find("RANGE");
    if (at != std::string::npos) text.replace(at, 5, range);
    return text;
}

void ApplyShowOptions(const ShowOptions& o)
{
    // Without --size the globals keep what they hold instead of taking the struct's 640 and 360.
    if (o.size_given) {
        c_Width = o.width;
        c_Height = o.height;
    }
    window_fullscreen = o.fullscreen;
    render_scale = (float)o.render_scale;
    // Without --no-audio the device number stays as it is. CheckShowOptions has to pass first, or
    // a device name could be set alongside device 0.
    if (o.no_audio) music_device = 0;
    AudioSetDeviceName(o.audio_device.c_str());
}
