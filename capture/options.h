// vornak-capture's command line: what to render and where to write it.
#pragma once

#include <string>
#include <vector>

// The longest range a capture may cover, in seconds of music time: the
// soundtrack with the last scene held to its end.
constexpr double SHOW_SECONDS = 322.0;

struct CaptureOptions {
    std::string output = "out/show.mp4";   // the MP4 file
    bool video = true;                     // false with --no-video: pictures only
    double from = 0.0;                     // range of music time, seconds: [from, to)
    double to = SHOW_SECONDS;
    int fps = 60;
    std::string preset = "veryfast";       // x264's speed preset
    int width = 640;                       // the show's window size
    int height = 360;
    double render_scale = 1.0;             // the scenes' targets at this share of the size
    std::vector<double> png_at;            // music times whose frames are saved as PNG
    std::string png_dir = "out";           // where those go
    std::string frames_dir;                // every frame as PNG into this folder, when set
    std::string data_dir;                  // --data: the folder that holds data/ (empty: look for it)
    bool takes = false;                    // --takes: the unmuted takes of data/takes/ play
    bool help = false;
};

// Parses argv[1..argc-1] into *options. False with a one-line reason in
// *error for an unknown option, a missing or malformed value, an empty range
// or one outside 0 to SHOW_SECONDS, a size that H.264 cannot take (odd or
// smaller than 16) and --png-at times outside the range.
bool ParseCaptureOptions(int argc, char** argv, CaptureOptions* options, std::string* error);

// The --help text: every option with its default.
std::string CaptureUsage();

// The frames of a capture are those of the straight run from 0 at its
// rate: grid frame n shows music sample n * 44100 / fps. The range's first
// frame is the one on screen at `from` (the last at or before it).
long CaptureFirstFrame(const CaptureOptions& options);
// The number of frames of the range: those on screen from `from` until `to`.
long CaptureFrameCount(const CaptureOptions& options);

// The index of the frame shown at music time t (the last one at or before t).
long CaptureFrameAt(const CaptureOptions& options, double t);
