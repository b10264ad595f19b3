/*
 * Rebuilds the scenes' between-frame state without drawing: reset it, step it once per frame with
 * that frame's clock and parameter slots already set, then place the video.
 */
#include "engine/scenes/seek.h"

#include <cstdlib>

#include "engine/render/assets.h"
#include "engine/scenes/scenes.h"
#include "engine/state/clock.h"
#include "engine/state/frame.h"
#include "engine/timeline/params.h"
#include "engine/video/yuvframe.h"

static const int VIDEO_SCENE = 3;
static const int EYE_SCENE = 5;
static const int LOGO_SCENE = 7;

void PlaceVideo(VideoPlace place, double seconds)
{
    if (!myVideoFrame) return;
    if (place == VIDEO_PLAYING) {
        myVideoFrame->seek(seconds);
        video_started = 1;
        return;
    }
    myVideoFrame->rewind();
    // At 1, VedodeScene does not call play() again; at 0, its next frame does.
    video_started = place == VIDEO_OVER ? 1 : 0;
}

void ResetSceneState()
{
    beatmode = -1;
    noclearframes = 0;
    room_texnum = 0;
    // StepLogoClock records startti and startti2 only while they are zero.
    stepmillis = startti = startti2 = pantime = 0.0f;
    video_started = 0;
}

bool StepSceneFrameState()
{
    switch (current_scene) {
    case VIDEO_SCENE: video_started = 1; return false;
    case EYE_SCENE: return StepEyeBeat();
    case LOGO_SCENE: StepLogoClock(millis - scene_start_millis); return false;
    default: return false;
    }
}
