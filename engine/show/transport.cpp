#include "engine/show/transport.h"

#include <GL/freeglut.h>
#include <cstdio>

#include "engine/music/soundtrack.h"
#include "engine/render/assets.h"
#include "engine/show/frameloop.h"
#include "engine/show/jump.h"
#include "engine/show/playlist.h"

static void PlainJump(float ms, const char* cause)
{
    if (!assets_loaded) {
        // Before the show phase: the music starts there.
        CueMusic(ms);
        return;
    }
    // The music waits for the pre-roll, so that it plays on from the frame.
    bool playing = music_started == 1 && !frame_held;
    if (playing) PauseMusic();
    JumpTo(ms);
    // Through the lead mask, whose pictures never forget, that can take a
    // while on a slow renderer: say so.
    if (PreRollFramesTotal() >= 600)
        printf("--- VORNAK ENGINE: drawing %ld frames ahead to land exactly at %.3f s\n", PreRollFramesTotal(),
               (double)millis / 1000.0);
    PreRollStep(0.0);
    if (playing) ResumeMusic();
    if (frame_held) frame_draw_once = true;
    if (cause) printf("live: %s at %.3f s, scene %d\n", cause, (double)millis / 1000.0, current_scene);
    glutPostRedisplay();
}

static void PlainPause(const char* cause)
{
    if (frame_held || music_started != 1) return;
    PauseMusic();
    logic();   // the playlist, the typing and the driver at the paused clock
    // The frame at the paused clock is drawn once more and held.
    frame_held = true;
    frame_draw_once = true;
    if (cause) printf("live: %s paused at %.3f s\n", cause, (double)millis / 1000.0);
    glutPostRedisplay();
}

static void PlainPlay(const char* cause)
{
    if (!frame_held) return;
    ResumeMusic();
    frame_held = false;
    frame_draw_once = false;
    if (cause) printf("live: %s playing at %.3f s\n", cause, (double)millis / 1000.0);
    glutPostRedisplay();
}

static bool PlainPaused()
{
    return frame_held;
}

static void PlainSay(const std::string& text)
{
    printf("live: %s\n", text.c_str());
    fflush(stdout);
}

static bool PlainReady()
{
    return assets_loaded;
}

const Transport plain_transport = {PlainJump, PlainPause, PlainPlay, PlainPaused, PlainSay, PlainReady, false};
