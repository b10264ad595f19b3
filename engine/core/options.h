// vornak's command line, read by the show, the studio and the live layer:
// the show as it is, the show from another moment, the studio mode, and the
// settings for running it at an event (window, render scale, sound device,
// installation loop, where the data is). Without options the show runs
// exactly as it always has; options the windowing toolkit knows (-display,
// -geometry, ...) are handed on to it.
#pragma once

#include <string>
#include <vector>

// The range of --render-scale.
constexpr double MIN_RENDER_SCALE = 0.25;
constexpr double MAX_RENDER_SCALE = 1.0;

struct ShowOptions {
    bool help = false;
    bool studio = false;            // --studio
    bool from_given = false;        // --from SECONDS
    double from = 0.0;              // seconds of music time, 0 to the soundtrack's end

    bool fullscreen = false;        // --fullscreen
    bool size_given = false;        // --size WxH: the window's size
    int width = 640;
    int height = 360;
    double render_scale = 1.0;      // --render-scale S: the scenes' targets at S x the window
    std::string audio_device;       // --audio-device NAME (empty: the default device)
    bool list_audio_devices = false;  // --list-audio-devices: print them and exit
    bool no_audio = false;          // --no-audio: no sound card, the same clock
    bool loop = false;              // --loop: start again at the end, forever
    std::string data_dir;           // --data DIR: where data/ is (empty: look for it)

    // Live control and sync (live/).
    std::string midi_in;            // --midi-in PORT: a MIDI input port ("list": list them and exit)
    int osc_port = 0;               // --osc PORT: OSC on this UDP port (0: none)
    std::string osc_bind = "127.0.0.1";  // --osc-bind ADDRESS
    bool chase_mtc = false;         // --chase mtc: the music clock follows MTC on --midi-in
    double chase_offset = 0.0;      // --chase-offset SECONDS: music time = timecode + this
    std::string mtc_out;            // --mtc-out PORT: send the show's time as MTC ("list": list them)
    int mtc_rate = 3;               // --mtc-rate FPS: 0: 24, 1: 25, 2: 29.97 drop-frame, 3: 30

    std::vector<std::string> toolkit_args;   // argv[0] and the toolkit's own options, in order
    std::string display;            // the toolkit's -display value, if given
};

// Parses argv[1..argc-1]. Options take their value as the next argument or
// after '=' (--size=1280x720). False with a one-line reason in *error for an
// unknown option or argument, a missing or malformed value, a negative time,
// a size outside 16 to 16384 pixels a side, a render scale outside 0.25 to
// 1, or --audio-device together with --no-audio; for the live options, a
// port outside 1 to 65535, an address that is not a numeric IPv4 or IPv6
// one, a chase other than mtc, an offset beyond a day, an MTC rate other
// than 24, 25, 29.97 or 30, or an option that needs another one missing
// (--chase without --midi-in, --osc-bind without --osc, --chase-offset
// without --chase, --mtc-rate without --mtc-out). Whether --from lies
// within the soundtrack is CheckStartTime's: the soundtrack is data.
bool ParseShowOptions(int argc, char** argv, ShowOptions* options, std::string* error);

// Whether any live option is on.
bool LiveOptionsGiven(const ShowOptions& options);

// --from against the soundtrack's end in seconds (the last playable moment):
// false with the reason in *error past it.
bool CheckStartTime(const ShowOptions& options, double end_seconds, std::string* error);

// The --help text: the options and the studio mode's keys. end_seconds is
// the soundtrack's end when it is known (the data was found), else 0.
std::string ShowUsage(double end_seconds);
