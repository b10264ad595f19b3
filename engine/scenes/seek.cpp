#include "engine/scenes/seek.h"

#include <cstdlib>

#include "engine/core/frameloop.h"
#include "engine/core/playlist.h"
#include "engine/render/assets.h"
#include "engine/scenes/scenes.h"
#include "engine/timeline/params.h"
#include "engine/video/yuvframe.h"

// The frame rate of the run the frame-by-frame state is taken from.
static const double FRAME_MS = 1000.0 / 60.0;

static const int VIDEO_SCENE = 3;
static const int EYE_SCENE = 5;
static const int LOGO_SCENE = 7;

// The music time of frame k of a scene that starts at `start`.
static float FrameTime(float start, long k)
{
    return (float)((double)start + (double)k * FRAME_MS);
}

// Frames of the eye scene drawn before ms: each one sees the slots as the
// driver leaves them at its time.
static void SeekEye(float ms)
{
    beatmode = -1;
    noclearframes = 0;
    float start = SceneStartMillis(EYE_SCENE), end = SceneEndMillis(EYE_SCENE);
    ResetShaderParams();
    for (long k = 0;; k++) {
        float t = FrameTime(start, k);
        if (!(t < ms) || !(t < end)) break;
        CatchUpShaderParams(t);
        StepEyeBeat();
    }
}

// Frames of the logo scene drawn before ms, at scene time millis minus the
// scene's start as the scene computes it.
static void SeekLogo(float ms)
{
    stepmillis = startti = startti2 = pantime = 0.0f;
    float start = SceneStartMillis(LOGO_SCENE);
    for (long k = 0;; k++) {
        float t = FrameTime(start, k);
        if (!(t < ms)) break;
        StepLogoClock(t - start);
    }
}

void SeekSceneState(float ms)
{
    // The generator is only drawn from by the eye scene: as at the start of
    // a run (seed 1), then once for each of its frames before ms.
    srand(1);
    room_texnum = 0;
    SeekEye(ms);
    SeekLogo(ms);
}

void SeekVideoScene(float ms)
{
    if (!myVideoFrame) return;
    float start = SceneStartMillis(VIDEO_SCENE), end = SceneEndMillis(VIDEO_SCENE);
    if (ms >= start && ms < end) {
        myVideoFrame->seek(((double)ms - (double)start) / 1000.0);
        video_started = 1;
        return;
    }
    myVideoFrame->rewind();
    video_started = ms < start ? 0 : 1;
}
