#include "studio/jump.h"

#include <atomic>

#include "engine/core/playlist.h"
#include "engine/core/soundtrack.h"
#include "engine/render/framebuffers.h"
#include "engine/scenes/seek.h"
#include "engine/timeline/params.h"

// Read by the video's decoding thread.
static std::atomic<double> video_seconds{0.0};

double StudioVideoSeconds()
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
