// Vornak: the show's entry point. Start-up runs in its fixed order, then the
// windowing toolkit's main loop plays the show by the soundtrack's clock.
// Options start it at another moment, in the studio mode (studio/), or with
// the settings of a show at an event (window, render scale, sound, loop).
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "engine/core/dataroot.h"
#include "engine/core/frameloop.h"
#include "engine/core/jump.h"
#include "engine/core/options.h"
#include "engine/core/playlist.h"
#include "engine/core/soundtrack.h"
#include "engine/core/startup.h"
#include "engine/core/transport.h"
#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "live/live.h"
#include "studio/control.h"
#include "studio/studio.h"

static ShowOptions options;
static bool cue_pending = false;   // --from: the show phase begins with a jump there

static int PlayLive()
{
    StartMainLoop();
    return 0;
}

// Called by display() with each finished picture, when an option needs it:
// the jump to --from as the show phase begins, and --loop's new start.
static void ShowFrameComplete()
{
    if (!assets_loaded) return;
    if (cue_pending) {
        cue_pending = false;
        plain_transport.jump((float)(options.from * 1000.0), nullptr);
    }
    if (options.loop) StartAgainAtEnd(plain_transport);
    if (LiveOptionsGiven(options)) LivePollFrame();
}

static int PlayWithOptions()
{
    if (options.from_given) {
        CueMusic((float)(options.from * 1000.0));
        cue_pending = true;
    }
    frame_complete = ShowFrameComplete;
    StartMainLoop();
    return 0;
}

// The soundtrack's end in seconds as the music clock reads it there; 0 when
// the file cannot be read (start-up reports that).
static double SoundtrackSeconds()
{
    QWORD length = AudioFileLength(SOUNDTRACK_PATH, 44100);
    if (length == ~(QWORD)0) return 0.0;
    return (double)(float)((double)length / 176400.0);
}

static int ListAudioDevices()
{
    std::string driver;
    std::vector<std::string> names = AudioOutputDevices(&driver);
    if (names.empty()) {
        if (driver.empty())
            fprintf(stderr, "vornak: no audio driver starts here; vornak --no-audio plays without sound\n");
        else
            fprintf(stderr, "vornak: SDL's %s driver lists no sound devices; vornak --no-audio plays without sound\n",
                    driver.c_str());
        return 1;
    }
    for (const std::string& name : names) printf("%s\n", name.c_str());
    return 0;
}

// The settings of a show at an event, before start-up.
static void ApplyOptions()
{
    if (options.size_given) {
        c_Width = options.width;
        c_Height = options.height;
    }
    window_fullscreen = options.fullscreen;
    render_scale = (float)options.render_scale;
    if (options.no_audio) music_device = 0;
    AudioSetDeviceName(options.audio_device.c_str());
}

int main(int argc, char** argv)
{
    std::string error;
    if (!ParseShowOptions(argc, argv, &options, &error)) {
        fprintf(stderr, "vornak: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        // The range of --from is the soundtrack's, when it can be found.
        bool found = EnterShowFolder(options.data_dir, &error);
        fputs(ShowUsage(found ? SoundtrackSeconds() : 0.0).c_str(), stdout);
        return 0;
    }
    if (options.list_audio_devices) return ListAudioDevices();
    if (options.midi_in == "list") return LiveListPorts(false);
    if (options.mtc_out == "list") return LiveListPorts(true);
    if (!EnterShowFolder(options.data_dir, &error)) {
        fprintf(stderr, "vornak: %s\n", error.c_str());
        return 1;
    }
    double end = SoundtrackSeconds();
    if (end > 0.0 && !CheckStartTime(options, end, &error)) {
        fprintf(stderr, "vornak: %s\n", error.c_str());
        return 2;
    }
    // Ports and the OSC server open before any window, so that a wrong
    // name ends the run at once.
    const Transport* transport = options.studio ? &studio_transport : &plain_transport;
    if (LiveOptionsGiven(options) && !LiveOpen(options, transport, &error)) {
        fprintf(stderr, "vornak: %s\n", error.c_str());
        return 2;
    }
    if (!CheckDisplay(options.display, &error)) {
        fprintf(stderr, "vornak: %s\n", error.c_str());
        return 1;
    }
    ApplyOptions();

    int (*run)() = PlayLive;
    if (options.studio) {
        StudioConfigure((float)(options.from * 1000.0), options.loop);
        run = StudioRun;
    } else if (options.from_given || options.loop || LiveOptionsGiven(options)) {
        run = PlayWithOptions;
    }
    std::vector<char*> args;
    for (const std::string& arg : options.toolkit_args) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    return StartShow((int)args.size() - 1, args.data(), run);
}
