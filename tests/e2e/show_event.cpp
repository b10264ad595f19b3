// The real vornak and vornak-capture with the options of a show at an event:
// the options' good and bad values, the window's size and full screen as X
// sees them, the render scale's pictures, playing without a sound card, the
// installation loop, the failures that say so (no display, no data, a sound
// device that goes away, the window's close button), and starting from
// another folder.
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>
#include <X11/Xlib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/fixtures/capture_run.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

const std::string kVornak = VORNAK_BINARY_DIR "/vornak";
const std::string kCapture = VORNAK_BINARY_DIR "/vornak-capture";
const char* const kNoDisplayHint = "set DISPLAY to a running X server, or play on a virtual screen with xvfb-run";

// The output of a shell command.
std::string ShellOutput(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe)) out += buf;
    pclose(pipe);
    return out;
}

std::string NextLine(ChildProcess* run, size_t* seen, const std::string& prefix)
{
    return NextLineStartingWith(run, seen, prefix);
}

double SecondsIn(const std::string& line, const char* format)
{
    double t = -1;
    sscanf(line.c_str(), format, &t);
    return t;
}

bool FocusWindow()
{
    return RunShell("xdotool search --sync --name '^VORNAK window$' windowfocus --sync >/dev/null 2>&1") == 0;
}

TEST(EventOptions, GoodValuesAreTakenAndBadOnesEndWithOneLineAndStatus2)
{
    // Good ones get as far as the display, which is not there: status 1 and
    // the line that says what to do.
    const std::vector<std::vector<std::string>> good = {
        {"--fullscreen"},
        {"--size", "1280x720"},
        {"--size=16x16"},
        {"--render-scale", "0.25"},
        {"--render-scale=1"},
        {"--no-audio"},
        {"--loop"},
        {"--audio-device", "USB Audio Interface"},
        {"--studio", "--loop", "--render-scale", "0.5", "--size", "800x450", "--fullscreen", "--from", "12"},
        {"--data", VORNAK_SOURCE_DIR},
    };
    const std::vector<std::vector<std::string>> bad = {
        {"--size", "640"},          {"--size", "0x360"},          {"--size", "640x-1"},
        {"--size", "20000x100"},    {"--size=axb"},               {"--size"},
        {"--render-scale", "0.2"},  {"--render-scale", "1.01"},   {"--render-scale", "half"},
        {"--render-scale=nan"},     {"--audio-device"},           {"--audio-device", ""},
        {"--audio-device", "X", "--no-audio"},                    {"--fullscreen=yes"},
        {"--data"},                 {"--loop", "extra"},
    };
    for (int kind = 0; kind < 2; kind++) {
        for (const auto& args : kind == 0 ? good : bad) {
            std::vector<std::string> argv = {kVornak};
            argv.insert(argv.end(), args.begin(), args.end());
            std::string trace;
            for (const std::string& a : args) trace += a + " ";
            SCOPED_TRACE(trace);
            ChildProcess run;
            ASSERT_TRUE(StartChild(&run, argv, VORNAK_SOURCE_DIR, {"DISPLAY=:9999"}));
            ASSERT_TRUE(WaitForExit(&run, 30));
            ExpectOneLineRefusal(run, kind == 0 ? 1 : 2);
            if (kind == 0) {
                EXPECT_NE(run.err.find("':9999' named by DISPLAY"), std::string::npos) << run.err;
                EXPECT_NE(run.err.find(kNoDisplayHint), std::string::npos) << run.err;
            }
        }
    }

    // No DISPLAY at all.
    ChildProcess run;
    ASSERT_TRUE(StartChild(&run, {"/usr/bin/env", "-u", "DISPLAY", kVornak}, VORNAK_SOURCE_DIR));
    ASSERT_TRUE(WaitForExit(&run, 30));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("DISPLAY is not set"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(kNoDisplayHint), std::string::npos) << run.err;

    // The lists: SDL's dummy driver has its one device.
    ChildProcess list;
    ASSERT_TRUE(StartChild(&list, {kVornak, "--list-audio-devices"}, VORNAK_SOURCE_DIR,
                           {"DISPLAY=:9999", "SDL_AUDIODRIVER=dummy"}));
    ASSERT_TRUE(WaitForExit(&list, 30));
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "System audio output device\n");

    ChildProcess help;
    ASSERT_TRUE(StartChild(&help, {kVornak, "--help"}, VORNAK_SOURCE_DIR, {"DISPLAY=:9999"}));
    ASSERT_TRUE(WaitForExit(&help, 30));
    for (const char* text : {"--fullscreen", "--size WxH", "--render-scale S", "--audio-device NAME",
                             "--list-audio-devices", "--no-audio", "--loop", "--data DIR", "F "})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

// The window's geometry as X has it, e.g. "1280x720".
std::string WindowGeometry()
{
    std::string out = ShellOutput("xdotool search --sync --name '^VORNAK window$' getwindowgeometry 2>/dev/null");
    size_t at = out.find("Geometry: ");
    if (at == std::string::npos) return "";
    return out.substr(at + 10, out.find('\n', at) - at - 10);
}

// Sends the window manager's close request to the show's window, as a
// window's close button does.
bool CloseWindow()
{
    std::string id = ShellOutput("xdotool search --sync --name '^VORNAK window$' 2>/dev/null | head -n1");
    Window window = (Window)strtoul(id.c_str(), nullptr, 10);
    Display* display = XOpenDisplay(nullptr);
    if (!display || !window) return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return true;
}

// The window under Xvfb's 1280 x 720 screen: full screen fills it, --size
// gives the window that size and the render scale the targets theirs; the
// close button quits like a key.
TEST(EventWindow, FullScreenAndSizeAsXSeesThemAndTheCloseButtonQuits)
{
    struct Case {
        std::vector<std::string> args;
        std::string geometry, framebuffer;
    } cases[] = {
        {{"--fullscreen"}, "1280x720", "\tframebuffer size: 1280x720\n"},
        {{"--size", "800x450", "--render-scale", "0.5"}, "800x450", "\tframebuffer size: 400x225\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.geometry);
        std::vector<std::string> argv = {kVornak, "--no-audio"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildProcess show;
        ASSERT_TRUE(StartChild(&show, argv, VORNAK_SOURCE_DIR));
        ASSERT_TRUE(WaitForOutput(&show, c.framebuffer, 60)) << show.out << show.err;
        std::string geometry;
        for (int i = 0; i < 50 && geometry != c.geometry; i++) {
            geometry = WindowGeometry();
            if (geometry != c.geometry) usleep(100000);
        }
        EXPECT_EQ(geometry, c.geometry);
        ASSERT_TRUE(CloseWindow());
        ASSERT_TRUE(WaitForExit(&show, 30)) << show.out;
        EXPECT_EQ(show.status, 0) << show.err;
        EXPECT_EQ(LinesStartingWith(show.out, "--- VORNAK ENGINE: time to quit()").size(), 1u);
        EXPECT_EQ(show.out.substr(show.out.size() - 34), "--- VORNAK ENGINE: time to quit()\n");
    }
}

// Without a sound card the show plays on a clock that moves like the
// soundtrack's: in the studio it pauses, holds and resumes, and jumps land.
TEST(EventAudio, WithoutASoundCardTheStudioPausesResumesAndJumps)
{
    ChildProcess run;
    // No audio driver could start here: the show does not ask for one.
    ASSERT_TRUE(StartChild(&run, {kVornak, "--studio", "--no-audio", "--from", "100"}, VORNAK_SOURCE_DIR,
                           {"SDL_AUDIODRIVER=vornak-no-such-driver"}));
    size_t seen = 0;
    EXPECT_EQ(NextLine(&run, &seen, "studio: at "), "studio: at 100.000 s, scene 1");
    ASSERT_TRUE(FocusWindow());
    usleep(1500000);
    ASSERT_EQ(RunShell("xdotool key space"), 0);
    double paused = SecondsIn(NextLine(&run, &seen, "studio: paused at "), "studio: paused at %lf");
    EXPECT_GT(paused, 100.5);
    EXPECT_LT(paused, 110.0);
    usleep(800000);
    ASSERT_EQ(RunShell("xdotool key space"), 0);
    EXPECT_EQ(SecondsIn(NextLine(&run, &seen, "studio: playing at "), "studio: playing at %lf"), paused);
    ASSERT_EQ(RunShell("xdotool key Up"), 0);
    double jumped = SecondsIn(NextLine(&run, &seen, "studio: at "), "studio: at %lf");
    EXPECT_GE(jumped, paused + 60.0);
    EXPECT_LT(jumped, paused + 65.0);
    ASSERT_EQ(RunShell("xdotool key q"), 0);
    ASSERT_TRUE(WaitForExit(&run, 30));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("BASS error"), std::string::npos) << run.out;
}

// A sound device that goes away mid-show, through SDL's own reporting: the
// disk driver writes into a pipe, and when its reader goes the failed write
// makes SDL mark the device lost. The show says so once and plays on from
// the music time it had reached.
TEST(EventAudio, ASoundDeviceThatGoesAwayLeavesTheShowPlaying)
{
    char pattern[] = "/tmp/vornak-device-XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::string pipe = dir + "/device";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ChildProcess run;
    ASSERT_TRUE(StartChild(&run, {kVornak, "--studio", "--from", "50"}, VORNAK_SOURCE_DIR,
                           {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + pipe}));
    // The device's reader: it takes the sound until told to go.
    bool stop = false;
    std::thread reader([&] {
        FILE* in = fopen(pipe.c_str(), "rb");
        char buf[4096];
        while (in && !stop && fread(buf, 1, sizeof buf, in) > 0) {
        }
        if (in) fclose(in);
    });
    size_t seen = 0;
    std::string at = NextLine(&run, &seen, "studio: at ");
    usleep(1000000);
    stop = true;
    std::string gone = NextLine(&run, &seen, "--- VORNAK ENGINE: the sound device has gone");
    reader.join();
    ASSERT_FALSE(gone.empty()) << run.out << run.err;
    double from = SecondsIn(gone, "--- VORNAK ENGINE: the sound device has gone; the show goes on without sound from %lf");
    EXPECT_GT(from, 50.5);
    EXPECT_LT(from, 60.0);
    usleep(1500000);
    ASSERT_TRUE(FocusWindow());
    ASSERT_EQ(RunShell("xdotool key space"), 0);
    double paused = SecondsIn(NextLine(&run, &seen, "studio: paused at "), "studio: paused at %lf");
    EXPECT_GT(paused, from + 1.0);   // the clock went on
    EXPECT_LT(paused, from + 10.0);
    ASSERT_EQ(RunShell("xdotool key q"), 0);
    ASSERT_TRUE(WaitForExit(&run, 30));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(LinesStartingWith(run.out, "--- VORNAK ENGINE: the sound device has gone").size(), 1u);
    fs::remove_all(dir);
}

// A run started near the end crosses it and starts again; a key still quits.
TEST(EventLoop, TheShowStartsAgainAtTheEnd)
{
    ChildProcess run;
    ASSERT_TRUE(StartChild(&run, {kVornak, "--loop", "--no-audio", "--from", "320.5", "--size", "1280x720"},
                           VORNAK_SOURCE_DIR));
    ASSERT_TRUE(WaitForOutput(&run, "--- VORNAK ENGINE: the end; the show starts again (round 2)\n", 60))
        << run.out << run.err;
    ASSERT_TRUE(FocusWindow());
    ASSERT_EQ(RunShell("xdotool key a"), 0);
    ASSERT_TRUE(WaitForExit(&run, 30));
    EXPECT_EQ(run.status, 0);
}

// Started from another folder, vornak finds the data of the build's source
// folder; vornak-capture too, and writes where it was told relative to where
// it was started. With --data naming a folder without data, one line.
TEST(EventFolders, StartedFromAnotherFolderTheProgramsFindTheirData)
{
    char pattern[] = "/tmp/vornak-elsewhere-XXXXXX";
    std::string dir = mkdtemp(pattern);

    ChildProcess show;
    ASSERT_TRUE(StartChild(&show, {kVornak, "--no-audio"}, dir));
    bool loaded = WaitForOutput(&show, "Import3DFromFile(\"data/models/zandomer.3ds\") success", 60);
    ASSERT_TRUE(FocusWindow());
    ASSERT_EQ(RunShell("xdotool key a"), 0);
    ASSERT_TRUE(WaitForExit(&show, 30));
    ASSERT_TRUE(loaded) << show.out << show.err;
    EXPECT_EQ(show.status, 0);
    for (const char* failure : {"cannot open", "Unable to open", "could not", "error"}) {
        EXPECT_EQ(show.out.find(failure), std::string::npos) << failure;
        EXPECT_EQ(show.err.find(failure), std::string::npos) << failure;
    }

    ChildProcess capture;
    ASSERT_TRUE(StartChild(&capture, {kCapture, "--no-video", "--from", "130", "--to", "130.05", "--png-at", "130",
                                      "--png-dir", "pictures"},
                           dir, {"LIBGL_ALWAYS_SOFTWARE=1"}));
    ASSERT_TRUE(WaitForExit(&capture, 120));
    EXPECT_EQ(capture.status, 0) << capture.err;
    EXPECT_TRUE(fs::exists(dir + "/pictures/at-130.000.png")) << capture.err;

    fs::create_directory(dir + "/empty");
    ChildProcess nowhere;
    ASSERT_TRUE(StartChild(&nowhere, {kVornak, "--data", "empty"}, dir));
    ASSERT_TRUE(WaitForExit(&nowhere, 30));
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err, "vornak: --data empty does not hold the show's data (data/shaders/ and vellumar_shaders/)\n");
    fs::remove_all(dir);
}

std::vector<unsigned char> ReadPng(const std::string& path, int* width, int* height)
{
    int n = 0;
    unsigned char* pixels = stbi_load(path.c_str(), width, height, &n, 3);
    if (!pixels) return {};
    std::vector<unsigned char> rgb(pixels, pixels + (size_t)*width * *height * 3);
    stbi_image_free(pixels);
    return rgb;
}

double Psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); i++) sum += ((double)a[i] - b[i]) * ((double)a[i] - b[i]);
    double mse = sum / (double)a.size();
    return mse == 0.0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The capture's pictures at three moments (scenes without the console, whose
// text is laid out on the smaller targets and so reads larger): at render
// scale 1 byte for byte the pictures without the option, at 0.5 close to
// them. The tape look is drawn at the full size in both, so what differs is
// the scenes' own detail: 27 dB leaves room for that and none for a picture
// that does not fill the frame or is drawn at the wrong place.
TEST(EventCapture, TheRenderScaleKeepsThePicture)
{
    const std::string dir = CaptureTempDir();
    for (double t : {130.5, 280.0, 310.0}) {
        SCOPED_TRACE(t);
        char from[32], to[32], name[32];
        snprintf(from, sizeof from, "%.3f", t - 0.1);
        snprintf(to, sizeof to, "%.3f", t + 0.02);
        snprintf(name, sizeof name, "/at-%07.3f.png", t);
        std::vector<std::vector<unsigned char>> pictures;
        for (const char* scale : {"", "1", "0.5"}) {
            if (*scale == '1' && t != 130.5) continue;
            std::string out = dir + "/scale" + scale;
            std::vector<std::string> args = {"--no-video", "--size", "1280x720", "--from", from, "--to", to,
                                             "--png-at", std::to_string(t), "--png-dir", out};
            if (*scale) args.insert(args.end(), {"--render-scale", scale});
            ChildProcess run = RunCapture(args, 180);
            ASSERT_EQ(run.status, 0) << run.err;
            int w = 0, h = 0;
            pictures.push_back(ReadPng(out + name, &w, &h));
            ASSERT_EQ(w, 1280);
            ASSERT_EQ(h, 720);
        }
        if (pictures.size() == 3) {
            EXPECT_TRUE(pictures[1] == pictures[0]) << "scale 1 changed the picture";
        }
        double psnr = Psnr(pictures.back(), pictures[0]);
        // The cop scene's picture is 120 frames of blending, each drawn at
        // its scale (the capture lands exactly), and keeps more of the
        // difference: 24 dB there.
        EXPECT_GT(psnr, t == 130.5 ? 22.0 : 27.0);
        EXPECT_LT(psnr, 60.0) << "scale 0.5 drew at full size";
        RecordProperty("psnr_" + std::to_string((int)t), std::to_string(psnr));
    }
}

}  // namespace
