// vornak: the program. It reads the command line (each layer's options,
// program/options.h), answers --help and the listings, opens the live
// layer's ports before any window, runs the show's start-up, installs the
// layers' hooks (program/hooks.h) and plays the show or the studio in the
// windowing toolkit's main loop.
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "engine/show/dataroot.h"
#include "engine/show/frameloop.h"
#include "engine/show/startup.h"
#include "engine/show/transport.h"
#include "engine/timeline/takes.h"
#include "live/live.h"
#include "program/hooks.h"
#include "program/options.h"
#include "studio/control.h"
#include "studio/studio.h"

static ProgramOptions options;

static int PlayShow()
{
    InstallHooks(options);
    StartMainLoop();
    return 0;
}

static int PlayStudio()
{
    StudioStart(StudioStartMillis());
    InstallHooks(options);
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

// The studio's actions that OSC reaches in the studio.
static const LiveRemote STUDIO_REMOTE = {StudioControlLoop, StudioControlStep, StudioControlReload,
                                         StudioControlSave, StudioControlOverlay};

int main(int argc, char** argv)
{
    std::string error;
    if (!ParseProgramOptions(argc, argv, &options, &error)) {
        fprintf(stderr, "vornak: %s\n", error.c_str());
        return 2;
    }
    const ShowOptions& show = options.show;
    const LiveOptions& live = options.live;
    if (options.help) {
        // The range of --from is the soundtrack's, when it can be found.
        bool found = EnterShowFolder(show.data_dir, &error);
        fputs(ProgramUsage(found ? SoundtrackSeconds() : 0.0).c_str(), stdout);
        return 0;
    }
    if (show.list_audio_devices) return ListAudioDevices();
    if (live.midi_in == "list") return LiveListPorts(false);
    if (live.mtc_out == "list") return LiveListPorts(true);
    if (!EnterShowFolder(show.data_dir, &error)) {
        fprintf(stderr, "vornak: %s\n", error.c_str());
        return 1;
    }
    double end = SoundtrackSeconds();
    if (end > 0.0 && !CheckStartTime(show, end, &error)) {
        fprintf(stderr, "vornak: %s\n", error.c_str());
        return 2;
    }
    // Ports and the OSC server open before any window, so that a wrong
    // name ends the run at once.
    bool studio = options.studio.studio;
    if (LiveOptionsGiven(live) &&
        !LiveOpen(live, studio ? &studio_transport : &plain_transport, studio ? &STUDIO_REMOTE : nullptr, &error)) {
        fprintf(stderr, "vornak: %s\n", error.c_str());
        return 2;
    }
    if (!CheckDisplay(options.display, &error)) {
        fprintf(stderr, "vornak: %s\n", error.c_str());
        return 1;
    }
    ApplyShowOptions(show);
    if (show.takes && !studio) {
        // The studio reads its takes when it starts; the show before it.
        std::vector<std::string> problems;
        takes_playing = true;
        LoadTakes(TAKES_FOLDER, &problems);
        for (const std::string& p : problems) printf("vornak: take left out: %s\n", p.c_str());
        printf("vornak: %zu of %zu takes play\n", PlayingTakes(), takes.size());
    }
    if (studio) StudioConfigure((float)(show.from * 1000.0), show.loop);

    std::vector<char*> args;
    for (const std::string& arg : options.toolkit_args) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    return StartShow((int)args.size() - 1, args.data(), studio ? PlayStudio : PlayShow);
}
