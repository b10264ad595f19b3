#include "engine/core/jump.h"

#include <atomic>
#include <cstdio>
#include <malloc.h>

#include "engine/core/playlist.h"
#include "engine/core/soundtrack.h"
#include "engine/render/framebuffers.h"
#include "engine/scenes/seek.h"
#include "engine/timeline/params.h"

// Read by the video's decoding thread.
static std::atomic<double> video_seconds{0.0};

double VideoClockSeconds()
{
    return video_seconds.load();
}

void UpdateVideoClock()
{
    video_seconds = (double)millis / 1000.0;
}

float JumpTo(float ms)
{
    SeekMusic(ms);
    float landed = millis;
    UpdateVideoClock();
    // The scenes' state first: it takes the driver through the frames on
    // the way, so the driver is brought to the time after it.
    SeekSceneState(landed);
    SeekPlaylist(landed);
    SeekShaderParams(landed);
    SeekVideoScene(landed);
    ResetTargets();
    return landed;
}

bool StartAgainAtEnd()
{
    static int round = 1;
    static float end_ms = -1.0f;
    if (music_started != 1) return false;
    if (end_ms < 0.0f) end_ms = SoundtrackEndMillis();
    if (millis < end_ms) return false;
    JumpTo(0.0f);
    // The soundtrack stopped by itself at its end: play it again.
    ResumeMusic();
    // The show keeps freed memory in its heap for the driver's per-draw
    // blocks (KeepFreedMemory); what the round before freed for good (the
    // video's decoder, opened again for its next play) is handed back here,
    // so that an installation's rounds do not each leave more behind.
    malloc_trim(0);
    round += 1;
    printf("--- VORNAK ENGINE: the end; the show starts again (round %d)\n", round);
    return true;
}
