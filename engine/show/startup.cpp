#include "engine/show/startup.h"

#include <X11/Xlib.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "engine/console/console.h"
#include "engine/music/soundtrack.h"
#include "engine/show/frameloop.h"
#include "engine/show/heap.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/timeline.h"
#include "engine/video/yuvframe.h"
#include "oggplayer/oggplayer.h"
#include "toolkit/shader.h"


static void ReleaseCheckedDisplay();

int StartShow(int argc, char** argv, int (*run)())
{
    // Line-buffered, so the progress log reaches a pipe as it is written.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    KeepFreedMemory();
    // A sound device that goes away mid-write (a pipe's reader, a socket)
    // is reported by the write failing, not by ending the process.
    signal(SIGPIPE, SIG_IGN);

    printf("--- VORNAK ENGINE: zandomer foundation VORNAK ENGINE 0.1 - dosing, please wait\n");
    InitGraphics(argc, argv);
    ReleaseCheckedDisplay();
    console = console_new();
    shader = shader_load("vellumar_shaders/v3f-t2f-c4f.vert", "vellumar_shaders/v3f-t2f-c4f.frag");

    printf("--- VORNAK ENGINE: loading video \"%s\"\n", VIDEO_PATH);
    OggPlayer player(VIDEO_PATH, AF_S16LSB, 2, 44100, VF_BGRA);
    if (player.fail()) {
        printf("could not open video file \"%s\"\n", VIDEO_PATH);
        return -2;
    }
    YUVFrame videoFrame(player);
    myVideoFrame = &videoFrame;

    LoadMIDIEventList("data/music/music.mid");
    ParseMIDITimeline("data/music/mapping.txt");  // after the MIDI file: rows name its tracks
    InitAudio(SOUNDTRACK_PATH);
    int result = run();
    myVideoFrame = nullptr;
    return result;
}

// The connection the check made, kept open until the toolkit has made its
// own: an X server still tearing down a connection that has just closed can
// refuse the next one.
static Display* checked_display = nullptr;

bool CheckDisplay(const std::string& name, std::string* error)
{
    // A busy server refuses now and then; a missing one always does.
    for (int attempt = 0; attempt < 3 && !checked_display; attempt++) {
        if (attempt > 0) usleep(50000);
        checked_display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    }
    if (checked_display) return true;
    const char* variable = getenv("DISPLAY");
    std::string which = !name.empty()           ? "the X display '" + name + "' named by -display"
                        : variable && *variable ? "the X display '" + std::string(variable) + "' named by DISPLAY"
                                                : "an X display: DISPLAY is not set";
    *error = "cannot open " + which +
             "; set DISPLAY to a running X server, or play on a virtual screen with xvfb-run -a";
    return false;
}

static void ReleaseCheckedDisplay()
{
    if (checked_display) XCloseDisplay(checked_display);
    checked_display = nullptr;
}
