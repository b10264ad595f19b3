#include "studio/session.h"

#include <GL/freeglut.h>
#include <cstdio>
#include <string>

#include "engine/core/frameloop.h"
#include "engine/core/playlist.h"
#include "engine/core/soundtrack.h"
#include "engine/core/jump.h"
#include "engine/core/options.h"
#include "studio/picture.h"

static const float FRAME_MS = 1000.0f / 60.0f;

static double Seconds()
{
    return (double)millis / 1000.0;
}

// The show's music times run from 0 to the end of the soundtrack.
static float ClampToShow(float ms)
{
    if (!(ms > 0.0f)) return 0.0f;
    float end = (float)(SHOW_END_SECONDS * 1000.0);
    return ms < end ? ms : end;
}

void StudioJump(float ms)
{
    JumpTo(ClampToShow(ms));
    if (session.looping) session.loop_scene = current_scene;
    session.need_frame = session.paused;
    StudioPrintAt();
    glutPostRedisplay();
}

// While paused, the frame on screen is the one a jump to the present time
// draws; anything that changes what it shows draws it again that way.
void StudioRedrawPaused()
{
    if (!session.paused) return;
    JumpTo(millis);
    session.need_frame = true;
    glutPostRedisplay();
}

void StudioTogglePause()
{
    if (!session.paused) {
        PauseMusic();
        logic();   // the playlist, the typing and the driver at the paused clock
        session.paused = true;
        session.need_frame = true;
        printf("studio: paused at %.3f s\n", Seconds());
    } else {
        ResumeMusic();
        session.paused = false;
        printf("studio: playing at %.3f s\n", Seconds());
    }
    glutPostRedisplay();
}

// One frame forward continues the show from the frame on screen, as a run
// draws its next frame; one frame back is a jump.
void StudioStepFrame(int direction)
{
    if (!session.paused) return;
    if (direction < 0) {
        StudioJump(millis - FRAME_MS);
        return;
    }
    SeekMusic(ClampToShow(millis + FRAME_MS));
    logic();
    session.need_frame = true;
    StudioPrintAt();
    glutPostRedisplay();
}

void StudioToggleLoop()
{
    session.looping = !session.looping;
    session.loop_scene = current_scene;
    if (session.looping)
        printf("studio: loop scene %d\n", session.loop_scene);
    else
        printf("studio: loop off\n");
}

void StudioToggleFullScreen()
{
    window_fullscreen = !window_fullscreen;
    glutFullScreenToggle();
    printf("studio: full screen %s\n", window_fullscreen ? "on" : "off");
}

void StudioCheckLoop()
{
    if (session.paused) return;
    if (session.show_loop && StartAgainAtEnd()) {
        if (session.looping) session.loop_scene = current_scene;
        StudioPrintAt();
        return;
    }
    if (!session.looping || session.loop_scene < 1) return;
    if (millis >= SceneEndMillis(session.loop_scene)) StudioJump(SceneStartMillis(session.loop_scene));
}

void StudioPreviousScene()
{
    int scene = current_scene > 1 ? current_scene - 1 : 1;
    StudioJump(SceneStartMillis(scene));
}

void StudioNextScene()
{
    if (current_scene >= 7) return;
    StudioJump(SceneStartMillis(current_scene + 1));
}

// Saves the held picture, named by the music time it shows.
void StudioSaveNow()
{
    char path[64];
    snprintf(path, sizeof path, "out/studio-%.3f.png", Seconds());
    std::string error;
    if (SaveHeldPicture(path, &error))
        printf("studio: saved %s\n", path);
    else
        printf("studio: save failed: %s: %s\n", path, error.c_str());
}

// Paused, the picture on screen is held already; playing, the next finished
// picture is.
void StudioRequestSave()
{
    if (session.paused && PictureHeld()) {
        StudioSaveNow();
        return;
    }
    session.save_pending = true;
    glutPostRedisplay();
}
