/*
 * Carries requests from outside to the studio's own actions, comparing the wanted state with the
 * shared session first where the action is a toggle. The Transport functions wrap the same calls
 * for studio_transport, so a jump, pause or play meets the same checks either way.
 */
#include "studio/control.h"

#include <GL/freeglut.h>
#include <cstdio>

#include "engine/show/playlist.h"
#include "studio/session.h"

void (*studio_live_poll)() = nullptr;
const char* (*studio_live_line)() = nullptr;

bool StudioControlReady()
{
    return session.started;
}

bool StudioControlPaused()
{
    // A play waiting for its pre-roll counts as playing, though session.paused is still set.
    return session.paused && !session.play_pending;
}

void StudioControlJump(float ms)
{
    if (session.started) StudioJump(ms);
}

void StudioControlPause()
{
    // With a play pending, the toggle cancels it and the show stays paused.
    if (session.started && (!session.paused || session.play_pending)) StudioTogglePause();
}

void StudioControlPlay()
{
    if (session.started && session.paused && !session.play_pending) StudioTogglePause();
}

void StudioControlScene(int scene)
{
    if (!session.started || scene < 1 || scene > 7) return;
    StudioJump(SceneStartMillis(scene));
}

void StudioControlLoop(int on)
{
    if (!session.started) return;
    // Toggles only on a difference: 1 with no loop on compares true with false and starts one; 1
    // with a loop on does nothing.
    if (on < 0 || (on == 1) != session.looping) StudioToggleLoop();
}

void StudioControlStep(int direction)
{
    if (session.started) StudioStepFrame(direction < 0 ? -1 : 1);
}

void StudioControlReload()
{
    if (session.started) StudioReloadAll();
}

void StudioControlSave()
{
    if (session.started) StudioRequestSave();
}

void StudioControlOverlay(int on)
{
    if (!session.started) return;
    session.overlay_shown = on < 0 ? !session.overlay_shown : on == 1;
    StudioRedrawPaused();
    // StudioRedrawPaused does nothing while playing; this asks for the redraw then.
    glutPostRedisplay();
}

static void TransportJump(float ms, const char* cause)
{
    (void)cause;   // the studio's line says where it landed, whoever asked
    StudioControlJump(ms);
}

static void TransportPause(const char* cause)
{
    (void)cause;
    StudioControlPause();
}

static void TransportPlay(const char* cause)
{
    (void)cause;
    StudioControlPlay();
}

static void TransportSay(const std::string& text)
{
    printf("studio: %s\n", text.c_str());
    fflush(stdout);
}

const Transport studio_transport = {TransportJump,        TransportPause, TransportPlay, StudioControlPaused,
                                    TransportSay,         StudioControlReady, true};
