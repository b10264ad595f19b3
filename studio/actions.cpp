#include "studio/session.h"

#include <GL/freeglut.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/music/soundtrack.h"
#include "engine/show/dataroot.h"
#include "engine/show/frameloop.h"
#include "engine/show/jump.h"
#include "engine/show/playlist.h"
#include "studio/control.h"
#include "studio/picture.h"
#include "studio/record.h"

static const float FRAME_MS = 1000.0f / 60.0f;

static double Seconds()
{
    return (double)millis / 1000.0;
}

const char* const BOOKMARKS_PATH = "data/bookmarks.txt";

float StudioEndMillis()
{
    return SoundtrackEndMillis();
}

// The show's music times run from 0 to the end of the soundtrack.
static float ClampToShow(float ms)
{
    if (!(ms > 0.0f)) return 0.0f;
    float end = StudioEndMillis();
    return ms < end ? ms : end;
}

static bool InsideRange(float ms)
{
    return session.has_range && ms >= session.range_a && ms < session.range_b;
}

// A slice of pre-roll per display call: short enough that the window stays
// responsive while the exact frame is on its way.
static const double PRE_ROLL_SLICE_MS = 40.0;

void StudioJump(float ms, const std::string& suffix)
{
    // A take ends where the performance is cut: its pass is written (and
    // plays from the landing on) before the jump.
    StudioEndTake();
    float to = ClampToShow(ms);
    JumpTo(to);
    // Playing on, the picture builds up from the landing; paused, its
    // exact frame follows once the pre-roll is done.
    if (!session.paused) PreRollCancel();
    session.exact = !PreRollPending();
    // A scene loop follows to the scene landed in; a range stays where it is.
    if (session.looping && !session.has_range) session.loop_scene = current_scene;
    session.range_inside = InsideRange(millis);
    session.need_frame = session.paused;
    std::string note = suffix;
    if (to != ms) note += ms > to ? " (the end)" : " (the start)";
    printf("studio: at %.3f s, scene %d%s\n", (double)millis / 1000.0, current_scene, note.c_str());
    glutPostRedisplay();
}

// While paused, the frame on screen is the one a jump to the present time
// draws; anything that changes what it shows draws it again that way.
void StudioRedrawPaused()
{
    if (!session.paused) return;
    JumpTo(millis);
    session.exact = !PreRollPending();
    session.need_frame = true;
    glutPostRedisplay();
}

void StudioPreRollSlice()
{
    // The quick frame first, then the pre-roll in slices while it shows.
    if (!session.paused || session.need_frame || !PreRollPending()) return;
    if (PreRollStep(PRE_ROLL_SLICE_MS)) {
        session.need_frame = true;
        session.exact = true;
        if (session.play_pending) {
            // The exact frame is drawn next, with the music playing on from it.
            session.play_pending = false;
            session.paused = false;
            ResumeMusic();
        }
    }
    glutPostRedisplay();
}

void StudioTogglePause()
{
    // A play from a landing plays on from its exact state: the music waits
    // for the pre-roll (a second press cancels the play).
    if (session.paused && PreRollPending()) {
        session.play_pending = !session.play_pending;
        if (session.play_pending)
            printf("studio: playing at %.3f s\n", Seconds());
        else
            printf("studio: paused at %.3f s\n", Seconds());
        glutPostRedisplay();
        return;
    }
    session.play_pending = false;
    if (!session.paused) {
        PauseMusic();
        logic();   // the playlist, the typing and the driver at the paused clock
        session.paused = true;
        if (StudioRecording()) {
            StudioEndTake();
            SeekShowState(millis);   // the new take plays from here on
        }
        session.need_frame = true;
        session.exact = true;   // the frame the show plays on from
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
    // Before the exact frame is there, the next one is a landing of its own.
    if (PreRollPending()) {
        StudioJump(millis + FRAME_MS);
        return;
    }
    SeekMusic(ClampToShow(millis + FRAME_MS));
    logic();
    session.need_frame = true;
    StudioPrintAt();
    glutPostRedisplay();
}

static void PrintLoop()
{
    if (!session.looping)
        printf("studio: loop off\n");
    else if (session.has_range)
        printf("studio: loop %.3f-%.3f s\n", (double)session.range_a / 1000.0, (double)session.range_b / 1000.0);
    else
        printf("studio: loop scene %d\n", session.loop_scene);
}

void StudioToggleLoop()
{
    session.looping = !session.looping;
    session.loop_scene = current_scene;
    session.range_inside = InsideRange(millis);
    PrintLoop();
}

void StudioSetRange(float a_ms, float b_ms)
{
    session.has_range = true;
    session.range_a = std::min(a_ms, b_ms);
    session.range_b = std::max(a_ms, b_ms);
    session.range_inside = InsideRange(millis);
    session.looping = true;
    PrintLoop();
}

void StudioClearRange()
{
    if (!session.has_range) return;
    session.has_range = false;
    session.looping = false;
    printf("studio: loop range cleared\n");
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
    // A new round: the transport's jump writes where it landed.
    if (session.show_loop && StartAgainAtEnd(studio_transport)) return;
    if (!session.looping) return;
    if (session.has_range) {
        // Only playback that reaches B from inside the range goes back to A.
        bool was_inside = session.range_inside;
        session.range_inside = InsideRange(millis);
        if (was_inside && millis >= session.range_b) StudioJump(session.range_a);
        return;
    }
    if (session.loop_scene < 1) return;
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

void StudioSceneStart(int scene)
{
    if (scene < 1 || scene > 7) return;
    StudioJump(SceneStartMillis(scene));
}

// --- bookmarks ------------------------------------------------------------------------------

static bool SameMarks(const std::vector<Bookmark>& a, const std::vector<Bookmark>& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].seconds != b[i].seconds || a[i].label != b[i].label) return false;
    return true;
}

void StudioLoadBookmarks(bool quiet_if_unchanged)
{
    std::vector<Bookmark> marks;
    std::vector<std::string> problems;
    std::string error;
    if (!LoadBookmarks(BOOKMARKS_PATH, &marks, &problems, &error)) {
        printf("studio: %s\n", error.c_str());
        return;
    }
    for (const std::string& problem : problems) printf("studio: %s: %s\n", BOOKMARKS_PATH, problem.c_str());
    bool changed = !SameMarks(marks, session.bookmarks);
    session.bookmarks = marks;
    if (changed || !quiet_if_unchanged)
        printf("studio: %s: %zu bookmarks\n", BOOKMARKS_PATH, marks.size());
}

void StudioAddBookmark()
{
    static const char* const NAMES[8] = {"loader", "lead mask", "cop", "video", "long", "eye", "red circle", "logo"};
    Bookmark mark = {std::round((double)millis) / 1000.0, NAMES[current_scene & 7]};
    for (const Bookmark& b : session.bookmarks)
        if (std::fabs(b.seconds - mark.seconds) < 0.0005) return;   // there already
    std::string error;
    if (!AppendBookmark(BOOKMARKS_PATH, mark, &error)) {
        printf("studio: bookmark not saved: %s\n", error.c_str());
        return;
    }
    session.bookmarks.push_back(mark);
    std::stable_sort(session.bookmarks.begin(), session.bookmarks.end(),
                     [](const Bookmark& a, const Bookmark& b) { return a.seconds < b.seconds; });
    printf("studio: bookmark %s\n", FormatBookmark(mark).c_str());
}

// Playing, the clock has moved on since the jump to a bookmark: a press
// within this much after one goes to the one before it.
static const double BOOKMARK_SLACK_MS = 250.0;

void StudioPreviousBookmark()
{
    double now = (double)millis - (session.paused ? 0.5 : BOOKMARK_SLACK_MS);
    for (size_t i = session.bookmarks.size(); i-- > 0;) {
        const Bookmark& mark = session.bookmarks[i];
        if (mark.seconds * 1000.0 < now) {
            StudioJump((float)(mark.seconds * 1000.0), mark.label.empty() ? "" : " (" + mark.label + ")");
            return;
        }
    }
}

void StudioNextBookmark()
{
    for (const Bookmark& mark : session.bookmarks) {
        if (mark.seconds * 1000.0 > (double)millis + 0.5) {
            StudioJump((float)(mark.seconds * 1000.0), mark.label.empty() ? "" : " (" + mark.label + ")");
            return;
        }
    }
}

// Saves the held picture, named by the music time it shows.
void StudioSaveNow()
{
    // Under out/ in the folder the program was started in, like every path
    // on its command line (the data may be elsewhere).
    char path[64];
    snprintf(path, sizeof path, "out/studio-%.3f.png", Seconds());
    std::string error;
    if (SaveHeldPicture(FromStartFolder(path), &error))
        printf("studio: saved %s\n", path);
    else
        printf("studio: save failed: %s: %s\n", path, error.c_str());
}

// Paused, the picture on screen is held already; playing, the next finished
// picture is.
void StudioRequestSave()
{
    // Paused, the picture saved is the exact one of the landing: the next
    // drawn, once a jump's frame and its pre-roll are done.
    if (session.paused && (session.need_frame || !session.exact)) {
        session.save_pending = true;
        glutPostRedisplay();
        return;
    }
    if (session.paused && PictureHeld()) {
        StudioSaveNow();
        return;
    }
    session.save_pending = true;
    glutPostRedisplay();
}
