/*
 * Wraps the engine's display, logic and reshape in callbacks that add jumps, pauses, reloads and
 * the overlays, with `session` as the state they share. StudioConfigure comes first, before the
 * video player is made; StudioStart then loads the studio's data and installs the callbacks. The
 * show phase begins later, in StudioFrameComplete, at the first finished frame with the assets
 * loaded. Until then the keys do nothing but quit, and the scrub, loop and pre-roll steps are
 * skipped.
 */
#include "studio/studio.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <string>
#include <vector>

#include "engine/music/soundtrack.h"
#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "engine/scenes/seek.h"
#include "engine/show/frameloop.h"
#include "engine/show/jump.h"
#include "engine/show/playlist.h"
#include "engine/show/startup.h"
#include "engine/timeline/params.h"
#include "engine/timeline/takes.h"
#include "oggplayer/oggplayer.h"
#include "studio/control.h"
#include "studio/envelope.h"
#include "studio/overlay.h"
#include "studio/picture.h"
#include "studio/record.h"
#include "studio/session.h"
#include "studio/take_edit.h"
#include "studio/timeline.h"

StudioSession session;

static const char* const SCENE_NAMES[8] = {"loader", "lead mask", "cop", "video", "long", "eye", "red circle", "logo"};

double NowMs()
{
    using namespace std::chrono;
    // The clock's zero point is arbitrary, so only differences between two calls mean anything.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void StudioPrintAt()
{
    printf("studio: at %.3f s, scene %d\n", (double)millis / 1000.0, current_scene);
}

// The overlay's lines: time and scene, frame rate, the two parameter
// slots the eye scene reads, paused / looping, the last reload.
static std::vector<OverlayLine> StudioOverlayLines()
{
    std::vector<OverlayLine> lines;
    char text[256];
    if (!session.started) {
        lines.push_back({"loading", false});
        return lines;
    }
    int minutes = (int)(millis / 60000.0f);
    // At 190000 ms minutes is 3 and 10000 ms remain, giving "3:10.000"; the width of 6 pads 5
    // seconds to "05.000". The mask keeps the index inside the eight names whatever the scene
    // number.
    snprintf(text, sizeof text, "%d:%06.3f  scene %d %s", minutes, (double)(millis - minutes * 60000.0f) / 1000.0,
             current_scene, SCENE_NAMES[current_scene & 7]);
    lines.push_back({text, false});
    snprintf(text, sizeof text, "%.0f fps  %.1f ms", session.fps, session.frame_ms);
    lines.push_back({text, false});
    snprintf(text, sizeof text, "slot 0: %d  slot 1: %d", scene_shader_params[0], scene_shader_params[1]);
    lines.push_back({text, false});
    std::string state = !session.paused ? "playing" : session.play_pending ? "playing once the frame is exact" : "paused";
    // A range wins over the scene loop, so loop_scene is shown only when no range is set.
    if (session.looping && session.has_range) {
        snprintf(text, sizeof text, "  loop %.3f-%.3f s", (double)session.range_a / 1000.0,
                 (double)session.range_b / 1000.0);
        state += text;
    } else if (session.looping) {
        state += "  loop scene " + std::to_string(session.loop_scene);
    }
    lines.push_back({state, false});
    if (session.paused && !session.exact) {
        snprintf(text, sizeof text, "not yet the exact frame: pre-roll %ld of %ld frames", PreRollFramesDone(),
                 PreRollFramesTotal());
        lines.push_back({text, true});
    }
    std::string record = StudioRecordLine();
    if (!record.empty()) lines.push_back({record, true});
    // An optional hook: the pointer is tested before the call, and an empty text adds no line.
    if (studio_live_line && *studio_live_line()) lines.push_back({studio_live_line(), false});
    if (!session.reload_line.empty()) lines.push_back({session.reload_line, session.reload_failed});
    for (const std::string& line : session.reload_log) lines.push_back({line, true});
    return lines;
}


// --- the frame loop's callbacks and the keys ----------------------------------------------------

// The strip and the overlay over the finished picture, in one batch.
static void DrawOverlays()
{
    OverlayBegin();
    if (session.strip_shown) {
        TimelineMarks marks;
        marks.loading = !session.started;
        marks.playhead_ms = millis;
        marks.ghost_ms = session.ghost_ms;
        marks.has_range = session.has_range;
        marks.range_a = session.range_a;
        marks.range_b = session.range_b;
        marks.range_looping = session.looping && session.has_range;
        // Passed by pointer, not copied, so the marks must not outlive this call's use of the
        // session.
        marks.bookmarks = &session.bookmarks;
        marks.recording = StudioRecording();
        marks.recording_take = StudioRecordingTake();
        TimelineDraw(session.view, marks);
    }
    if (session.overlay_shown) OverlayLines(StudioOverlayLines());
    OverlayFlush();
}

void StudioFrameComplete()
{
    // Setting `started` makes this block run once. The jump must come before the view and the
    // overlays, which show the time landed at.
    if (!session.started && assets_loaded) {
        // The last loading frame: the show phase begins at the start time,
        // before the first logic step starts the soundtrack there.
        session.started = true;
        // A landing that plays on: shown at once, its built-up pictures
        // starting there (the studio starts as fast from any moment).
        JumpTo(session.start_ms);
        PreRollCancel();
        StudioPrintAt();
        session.view = TimelineWholeShow(StudioEndMillis(), g_WindowWidth);
    }
    // A save waits, paused, for the landing's exact frame.
    bool save = session.save_pending && (!session.paused || session.exact);
    // Held before the overlays are drawn, so that neither a saved picture nor a paused repaint has
    // them baked in.
    if (session.paused || save) HoldPicture();
    if (save) {
        // Cleared before saving, so a save that fails is not tried again on every later frame.
        session.save_pending = false;
        StudioSaveNow();
    }
    DrawOverlays();
}

static void CountFrame(double start)
{
    double now = NowMs();
    // Measured from the start of the display call, so polling, reloads and saving edited takes
    // count as well as drawing.
    session.frame_ms = now - start;
    // Loading frames come back to back; paused, the rate of the frames
    // played before stays on show.
    if (session.paused || !session.started) {
        // Restarting the count keeps the length of a pause out of the first rate worked out after
        // it.
        session.fps_frames = 0;
        session.fps_since = now;
        return;
    }
    session.fps_frames++;
    if (now - session.fps_since >= 1000.0) {
        // Divided by the time really passed, since a frame seldom ends exactly on the second: 61
        // frames in 1016 ms give about 60.0 fps, not 61.
        session.fps = session.fps_frames * 1000.0 / (now - session.fps_since);
        session.fps_frames = 0;
        session.fps_since = now;
    }
}

void StudioDisplay()
{
    double start = NowMs();
    if (studio_live_poll) studio_live_poll();
    StudioPollReloads();
    StudioSaveEditedTakes();
    // These run before the paused test below, because a scrub or a finished pre-roll can ask for a
    // new frame or let the music play on.
    if (session.started) {
        StudioApplyScrub();
        StudioCheckLoop();
        StudioPreRollSlice();
        UpdateVideoClock();
    }
    // Paused with nothing new to draw: the held picture is put back and only the overlays are
    // built afresh. The scene is not drawn and CountFrame is not called, so the last drawn frame's
    // time stays on show.
    if (session.paused && !session.need_frame && PictureHeld()) {
        ShowHeldPicture();
        DrawOverlays();
        glutSwapBuffers();
        return;
    }
    // Cleared before drawing, so that a request made during display() survives to the next call.
    session.need_frame = false;
    display();
    CountFrame(start);
}

static void StudioIdle()
{
    // Checked here as well as once per display call, since several logic steps may run between two
    // frames; a loop that has reached its end jumps back before the next step.
    if (session.started) StudioCheckLoop();
    logic();
}

static void StudioReshape(int width, int height)
{
    // The engine's reshape goes first, since the strip's view is then fitted to g_WindowWidth.
    // Paused, the held picture was drawn for the old size, so the frame is drawn again.
    reshape(width, height);
    if (session.started) TimelineResize(&session.view, StudioEndMillis(), g_WindowWidth);
    StudioRedrawPaused();
}

void StudioKeyboard(unsigned char key, int x, int y)
{
    (void)x;
    (void)y;
    // Tested before `started`, so that quitting works while loading too; 27 is Escape.
    if (key == 'q' || key == 'Q' || key == 27) {
        StudioEndTake();   // a take being recorded is kept, not lost with the process
        quit();
        return;
    }
    if (!session.started) return;
    // Take editing gets each key first, and one it uses never reaches the switch.
    if (StudioTakeKey(key)) return;
    switch (key) {
    case ' ': StudioTogglePause(); break;
    case ',': StudioStepFrame(-1); break;
    case '.': StudioStepFrame(1); break;
    case 'l': case 'L': StudioToggleLoop(); break;
    case 'f': case 'F': StudioToggleFullScreen(); break;
    case 'h': case 'H':
        session.overlay_shown = !session.overlay_shown;
        StudioRedrawPaused();
        glutPostRedisplay();
        break;
    case 't': case 'T':
        session.strip_shown = !session.strip_shown;
        // A repaint is enough even when paused, as the strip is drawn over the held picture each
        // time.
        glutPostRedisplay();
        break;
    case 'm': case 'M': StudioAddBookmark(); break;
    case '[': StudioPreviousBookmark(); break;
    case ']': StudioNextBookmark(); break;
    case '1': case '2': case '3': case '4': case '5': case '6': case '7': StudioSceneStart(key - '0'); break;
    case 's': case 'S': StudioRequestSave(); break;
    case 'r': case 'R': StudioReloadAll(); break;
    // Ctrl+R arrives as the control code 18, not as 'r', so it does not also reload everything.
    case RECORD_KEY: StudioToggleRecord(); break;
    default: break;   // every other key does nothing
    }
}

void StudioSpecial(int key, int x, int y)
{
    (void)x;
    (void)y;
    if (!session.started) return;
    switch (key) {
    // The time may fall outside the show, as StudioJump clamps it: at 3000 ms this asks for -2000
    // and lands at 0.
    case GLUT_KEY_LEFT: StudioJump(millis - 5000.0f); break;
    case GLUT_KEY_RIGHT: StudioJump(millis + 5000.0f); break;
    case GLUT_KEY_DOWN: StudioJump(millis - 60000.0f); break;
    case GLUT_KEY_UP: StudioJump(millis + 60000.0f); break;
    case GLUT_KEY_PAGE_UP: StudioPreviousScene(); break;
    case GLUT_KEY_PAGE_DOWN: StudioNextScene(); break;
    case GLUT_KEY_HOME: StudioJump(0.0f); break;
    default: break;
    }
}

void StudioStart(float from_ms)
{
    session.start_ms = from_ms;
    CueMusic(session.start_ms);
    // Needs the GL context and the console's shader program, so StudioStart can only run once
    // start-up has made both.
    OverlayInit();
    StudioStartWatching();
    TimelineBuildLanes();
    StartEnvelope(SOUNDTRACK_PATH);
    StudioLoadBookmarks(true);
    takes_playing = true;
    StudioLoadTakes();
    glutMouseFunc(StudioMouse);
    glutMotionFunc(StudioMotion);
    glutPassiveMotionFunc(StudioPassiveMotion);
    // GLUT keeps one callback of each kind per window, so these replace any set earlier for the
    // current window.
    glutDisplayFunc(StudioDisplay);
    glutIdleFunc(StudioIdle);
    glutReshapeFunc(StudioReshape);
    glutKeyboardFunc(StudioKeyboard);
    glutSpecialFunc(StudioSpecial);
    session.fps_since = NowMs();
}

bool StudioStarted()
{
    return session.started;
}

bool StudioPaused()
{
    return session.paused;
}


// --- the run ------------------------------------------------------------------------

void StudioConfigure(float from_ms, bool loop)
{
    // StudioStart sets this again from its own argument, so the value given there is the one the
    // show begins at.
    session.start_ms = from_ms;
    session.show_loop = loop;
    // The video follows the music in the studio, so that a pause holds it;
    // the player must know before it is made.
    OggPlayer::use_clock(VideoClockSeconds);
}

float StudioStartMillis()
{
    return session.start_ms;
}
