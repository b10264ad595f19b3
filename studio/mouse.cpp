// The timeline strip's mouse: a click jumps, a drag scrubs (paused: the
// frame at the pointer with every move, and a grain of the soundtrack to
// hear it; playing: the jump on release), Shift+drag sets a loop range, a
// right drag pans, the wheel zooms around the pointer; a click on a take's
// name mutes it or plays it again, and on its lane the mouse edits it
// (studio/take_edit.h).
#include "studio/session.h"

#include <GL/freeglut.h>
#include <cmath>
#include <cstdlib>

#include "audio/audio.h"
#include "engine/show/frameloop.h"
#include "engine/show/playlist.h"
#include "engine/show/startup.h"
#include "studio/record.h"
#include "studio/take_edit.h"

enum Drag { DRAG_NONE, DRAG_SCRUB, DRAG_RANGE, DRAG_PAN };

static Drag drag = DRAG_NONE;
static int down_x = 0, last_x = 0;
static float range_from = 0.0f;

// A drag shorter than this many pixels is a click.
static const int CLICK_PIXELS = 3;
// The wheel's zoom per step.
static const double ZOOM_STEP = 1.25;
// The grain heard at each new scrub position: 40 ms of the soundtrack.
static const DWORD GRAIN_BYTES = 40 * 44100 / 1000 * 4;

static float TimeAt(int x)
{
    return (float)TimelineTimeAt(session.view, x);
}

static bool OnStrip(int y)
{
    return session.strip_shown && session.started && TimelineHit(g_WindowHeight, y);
}

// A stream of the soundtrack of its own for the grains, so that the music
// clock (the show's stream) stays where it was paused.
static DWORD GrainChannel()
{
    static DWORD channel = 0;
    static bool tried = false;
    if (!tried) {
        tried = true;
        channel = BASS_StreamCreateFile(FALSE, SOUNDTRACK_PATH, 0, 0, BASS_STREAM_PRESCAN);
    }
    return channel;
}

void StudioApplyScrub()
{
    if (session.scrub_ms < 0.0f) return;
    float t = session.scrub_ms;
    session.scrub_ms = -1.0f;
    if (!session.paused) return;
    StudioJump(t);
    if (DWORD grain = GrainChannel()) {
        QWORD position = (QWORD)std::llround((double)millis * 44.1) * 4;
        AudioPlayGrain(grain, position, GRAIN_BYTES);
    }
}

static void Scrub(int x)
{
    if (session.paused) {
        session.scrub_ms = TimeAt(x);   // drawn with the next frame: one jump per frame drawn
    } else {
        session.ghost_ms = TimeAt(x);
    }
    glutPostRedisplay();
}

static void Release(int x)
{
    Drag was = drag;
    drag = DRAG_NONE;
    if (was == DRAG_SCRUB) {
        session.ghost_ms = -1.0f;
        if (!session.paused) StudioJump(TimeAt(x));
        return;
    }
    if (was == DRAG_RANGE) {
        session.ghost_ms = -1.0f;
        if (std::abs(x - down_x) < CLICK_PIXELS)
            StudioClearRange();
        else
            StudioSetRange(range_from, TimeAt(x));
        glutPostRedisplay();
    }
}

void StudioMouse(int button, int state, int x, int y)
{
    StudioPointer(button, state, x, y, (glutGetModifiers() & GLUT_ACTIVE_SHIFT) != 0);
}

void StudioPointer(int button, int state, int x, int y, bool shift)
{
    if (state == GLUT_UP) {
        if (button == GLUT_LEFT_BUTTON && StudioTakeDragging()) StudioTakeRelease(x);
        if (drag != DRAG_NONE && ((button == GLUT_LEFT_BUTTON && drag != DRAG_PAN) ||
                                  (button == GLUT_RIGHT_BUTTON && drag == DRAG_PAN)))
            Release(x);
        return;
    }
    if (!OnStrip(y) || drag != DRAG_NONE || StudioTakeDragging()) return;
    // The wheel comes as buttons 3 (up: closer) and 4 (down: farther).
    if (button == 3 || button == 4) {
        TimelineZoom(&session.view, x, button == 3 ? 1.0 / ZOOM_STEP : ZOOM_STEP);
        glutPostRedisplay();
        return;
    }
    down_x = last_x = x;
    if (button == GLUT_RIGHT_BUTTON) {
        drag = DRAG_PAN;
        return;
    }
    if (button != GLUT_LEFT_BUTTON) return;
    int take = TimelineTakeLabelAt(g_WindowHeight, x, y);
    if (take >= 0 && !shift) {
        StudioToggleTakeMute(take);
        glutPostRedisplay();
        return;
    }
    // On a take's lane the mouse edits the take instead of moving the show.
    take = StudioTakeLaneAt(x, y);
    if (take >= 0) {
        StudioTakePress(take, x, shift);
        return;
    }
    if (shift) {
        drag = DRAG_RANGE;
        range_from = TimeAt(x);
        return;
    }
    drag = DRAG_SCRUB;
    if (session.paused) Scrub(x);
}

void StudioMotion(int x, int y)
{
    (void)y;
    if (StudioTakeDragging()) StudioTakeDrag(x);
    if (drag == DRAG_NONE || x == last_x) return;
    if (drag == DRAG_PAN) TimelinePan(&session.view, x - last_x);
    if (drag == DRAG_SCRUB) Scrub(x);
    if (drag == DRAG_RANGE) session.ghost_ms = TimeAt(x);
    last_x = x;
    glutPostRedisplay();
}

void StudioPassiveMotion(int x, int y)
{
    (void)x;
    // The pointer shows over the strip only; the picture stays as the
    // audience sees it.
    static int shown = -1;
    int want = OnStrip(y) ? GLUT_CURSOR_LEFT_ARROW : GLUT_CURSOR_NONE;
    if (want != shown) glutSetCursor(want);
    shown = want;
}
