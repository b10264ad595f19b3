// The show's own options: the moment it starts at and the settings for
// running it at an event (window, render scale, sound device, installation
// loop, where the data is). Without options the show runs exactly as it
// always has. The program (program/options.h) reads the command line and
// offers each option to this table, the studio's and the live layer's.
#pragma once

#include <string>
#include <vector>

#include "engine/show/cmdline.h"

// The range of --render-scale.
constexpr double MIN_RENDER_SCALE = 0.25;
constexpr double MAX_RENDER_SCALE = 1.0;

struct ShowOptions {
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
    bool takes = false;             // --takes: the unmuted takes of data/takes/ play
    std::string data_dir;           // --data DIR: where data/ is (empty: look for it)
};

// Whether `name` is one of the show's options, and whether it takes a value.
OptionKind ShowOptionKind(const std::string& name);
// Reads one of them (value is empty for a flag). False with a one-line
// reason for a malformed value: a time that is not a number or negative, a
// size outside 16 to 16384 pixels a side, a render scale outside 0.25 to
// 1, an empty name or folder.
bool ReadShowOption(const std::string& name, const std::string& value, ShowOptions* options, std::string* error);
// What only the options together can say: --audio-device with --no-audio.
bool CheckShowOptions(const ShowOptions& options, std::string* error);

// --from against the soundtrack's end in seconds (the last playable moment):
// false with the reason in *error past it.
bool CheckStartTime(const ShowOptions& options, double end_seconds, std::string* error);

// The lines of --help for these options. end_seconds is the soundtrack's
// end when it is known (the data was found), else 0.
std::string ShowOptionsHelp(double end_seconds);

// The settings of a show at an event, before start-up: the window's size
// and full screen, the render scale, the sound device or none.
void ApplyShowOptions(const ShowOptions& options);
