/*
 * Turns the command line into a checked CaptureOptions and maps its time range to frame numbers.
 * ParseCaptureOptions reads the arguments one by one through small parsers that return false on
 * bad text. It then checks the values against each other, which must wait for the last argument
 * because options may come in any order. The frame functions share one grid, in which frame n
 * starts n / fps seconds after music time 0.
 */
#include "capture/options.h"

#include <cmath>
#include <cstdio>

#include "engine/show/cmdline.h"

static bool ParseInt(const std::string& text, long lo, long hi, int* value)
{
    long v = 0;
    // The range is tested on the long, before the cast to int could cut it. On failure *value
    // keeps what it had.
    if (!ParseWhole(text, &v) || v < lo || v > hi) return false;
    *value = (int)v;
    return true;
}

static bool ParseSize(const std::string& text, int* width, int* height)
{
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    // "1280x720" splits into 1280 and 720. These limits only bound each number;
    // ParseCaptureOptions checks for even sides and the least size later.
    return ParseInt(text.substr(0, x), 1, 100000, width) && ParseInt(text.substr(x + 1), 1, 100000, height);
}

static bool ParsePreset(const std::string& text)
{
    for (const char* preset : {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower",
                               "veryslow"})
        if (text == preset) return true;
    return false;
}

static bool ParseTimes(const std::string& text, std::vector<double>* times)
{
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        double t;
        // For "60.0,130.5" the first comma is at 4, so the pieces start at 0 and 5. At the last
        // piece comma is npos, and substr cuts the huge length to the end of the text.
        if (!ParseNumber(text.substr(start, comma - start), &t)) return false;
        times->push_back(t);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

// The format may hold only floating-point conversions, at most two. Whole numbers such as the
// width arrive as doubles and are printed with %.0f.
static std::string Format(const char* format, double a, double b = 0.0)
{
    char text[256];
    snprintf(text, sizeof text, format, a, b);
    return text;
}

bool ParseCaptureOptions(int argc, char** argv, CaptureOptions* o, std::string* error)
{
    for (int i = 1; i < argc; i++) {
        std::string name = argv[i];
        std::string value;
        bool has_value = false;
        size_t eq = name.find('=');
        // Splits at the first equals sign, so "--output=a=b" keeps "a=b" as its value.
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {   // --name=value
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            has_value = true;
        }
        if (name == "--help" || name == "-h") {
            o->help = true;
            continue;
        }
        if (name == "--no-video") {
            o->video = false;
            continue;
        }
        if (name == "--takes") {
            o->takes = true;
            continue;
        }
        static const char* const with_value[] = {"--output", "--from", "--to", "--fps", "--size",
                                                 "--png-at", "--png-dir", "--frames-dir", "--preset", "--data",
                                                 "--render-scale"};
        bool known = false;
        for (const char* option : with_value) known = known || name == option;
        if (!known) {
            *error = "unknown option \"" + name + "\"";
            return false;
        }
        if (!has_value) {
            if (i + 1 >= argc) {
                *error = name + " needs a value";
                return false;
            }
            // Takes the next argument as it stands, even if it begins with dashes, and moves i
            // past it so that it is not read as an option.
            value = argv[++i];
        }
        bool ok = true;
        // The assignment to ok binds tighter than the comma, so ok holds the test and the value is
        // stored either way. A repeated option replaces the earlier value, except --png-at, whose
        // times add up.
        if (name == "--output") ok = !value.empty(), o->output = value;
        if (name == "--from") ok = ParseNumber(value, &o->from);
        if (name == "--to") ok = ParseNumber(value, &o->to);
        if (name == "--fps") ok = ParseInt(value, 1, 240, &o->fps);
        if (name == "--size") ok = ParseSize(value, &o->width, &o->height);
        if (name == "--png-at") ok = ParseTimes(value, &o->png_at);
        if (name == "--png-dir") ok = !value.empty(), o->png_dir = value;
        if (name == "--frames-dir") ok = !value.empty(), o->frames_dir = value;
        if (name == "--preset") ok = ParsePreset(value), o->preset = value;
        if (name == DATA_OPTION) ok = ReadDataFolder(value, &o->data_dir);
        if (name == "--render-scale")
            ok = ParseNumber(value, &o->render_scale) && o->render_scale >= 0.25 && o->render_scale <= 1.0;
        if (!ok) {
            const char* expected = name == "--fps"    ? "a whole number from 1 to 240"
                                   : name == "--size" ? "WIDTHxHEIGHT, e.g. 1280x720"
                                   : name == "--png-at" ? "seconds separated by commas, e.g. 60.0,130.5"
                                   : (name == "--from" || name == "--to") ? "a number of seconds"
                                   : name == "--preset" ? "an x264 preset, ultrafast to veryslow"
                                   : name == "--render-scale" ? "a number from 0.25 to 1"
                                                                         : "a non-empty path";
            *error = "malformed value \"" + value + "\" for " + name + ": expected " + expected;
            return false;
        }
    }
    // Help skips the checks between values, but a malformed argument anywhere on the line has
    // already failed above.
    if (o->help) return true;

    // Only the outer limits are tested here; a start at or after the end gives no frames and is
    // caught by the next check.
    if (o->from < 0.0 || o->to > SHOW_SECONDS) {
        *error = Format("range %.3f-%.3f s lies outside the show", o->from, o->to) +
                 Format(" (0 to %.0f s)", SHOW_SECONDS);
        return false;
    }
    if (CaptureFrameCount(*o) <= 0) {
        *error = Format("range %.3f-%.3f s is empty", o->from, o->to);
        return false;
    }
    // In yuv420p each colour sample covers 2x2 pixels, hence the even sides. The rule holds for
    // picture-only runs too.
    if (o->width % 2 || o->height % 2 || o->width < 16 || o->height < 16) {
        *error = Format("size %.0fx%.0f: H.264 needs even sides of at least 16 pixels", o->width, o->height);
        return false;
    }
    for (double t : o->png_at) {
        // The end is exclusive: with --to 60, a picture at 60.0 is refused.
        if (t < o->from || t >= o->to) {
            *error = Format("--png-at %.3f lies outside the range", t) + Format(" %.3f-%.3f s", o->from, o->to);
            return false;
        }
    }
    if (!o->video && o->png_at.empty() && o->frames_dir.empty()) {
        *error = "--no-video without --png-at or --frames-dir would write nothing";
        return false;
    }
    return true;
}

// The small margins keep a time on the grid from landing on the frame
// before it by rounding.
long CaptureFirstFrame(const CaptureOptions& o)
{
    // At 100 fps, 0.29 * 100 comes out just below 29 in floating point; the margin makes it frame
    // 29 instead of 28.
    return (long)std::floor(o.from * o.fps + 1e-6);
}

// From 1.01 to 2 s at 60 fps the range starts at frame 60 (floor of 60.6) and stops before frame
// 120, which appears only at 2 s: 60 frames. Ending at 2.01 s would take in frame 120 as well.
long CaptureFrameCount(const CaptureOptions& o)
{
    if (!(o.to > o.from)) return 0;
    // The frames of the run from 0 that are on screen from `from` until `to`.
    return (long)std::ceil(o.to * o.fps - 1e-6) - CaptureFirstFrame(o);
}

long CaptureFrameAt(const CaptureOptions& o, double t)
{
    // Counted from the range's first frame, as the capture loop counts: with the range from 1.01 s
    // at 60 fps, 1.5 s is frame 90 of the grid and index 30.
    return (long)std::floor(t * o.fps + 1e-6) - CaptureFirstFrame(o);
}

// The defaults and limits are plain text here, so a change in CaptureOptions or in the parser must
// be repeated by hand.
std::string CaptureUsage()
{
    return "Usage: vornak-capture [OPTION]...\n"
           "Renders the show offline, frame by frame on a virtual clock, to an MP4 file\n"
           "(H.264 video, AAC sound) and PNG pictures. Every run gives the same frames.\n" +
           DataFolderHelp("the show's") +
           "Paths given below are relative to the current folder.\n"
           "\n"
           "  --output FILE      MP4 file to write (default out/show.mp4); written under a\n"
           "                     temporary name and renamed when complete\n"
           "  --no-video         write no MP4, only the pictures asked for\n"
           "  --from SECONDS     start of the range, in music time (default 0)\n"
           "  --to SECONDS       end of the range, exclusive (default 322, the whole show)\n"
           "  --fps N            frames per second, 1 to 240 (default 60)\n"
           "  --size WxH         picture size, even sides (default 640x360, the show's window)\n"
           "  --render-scale S   draw the scenes at S times the picture size (0.25 to 1,\n"
           "                     default 1) and scale them up, as vornak --render-scale does\n"
           "  --preset NAME      x264 speed preset, ultrafast ... veryslow: slower presets\n"
           "                     make smaller files of the same quality (default veryfast)\n"
           "  --png-at LIST      music times in seconds, separated by commas: the frame shown\n"
           "                     at each is saved as PNG (default none)\n"
           "  --png-dir DIR      folder for the --png-at pictures, named at-SSS.sss.png\n"
           "                     (default out)\n"
           "  --frames-dir DIR   save every frame of the range as PNG in DIR, named\n"
           "                     frame-NNNNNN.png by the frame's number from music time 0\n"
           "                     (default none)\n"
           "  --takes            play the unmuted takes of data/takes/, as vornak --takes\n"
           "  --data DIR         the folder that holds the show's data/\n"
           "  --help             show this text and exit\n"
           "\n"
           "The range is 0 to 322 s. Its frames are those of a capture from 0 at the same\n"
           "rate: the first is the one on screen at --from, and the frames before it that\n"
           "the scenes build their pictures on are drawn first, unrecorded. The engine's\n"
           "log goes to standard output, the progress bar to standard error.\n";
}
