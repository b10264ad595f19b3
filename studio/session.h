// The studio's own state and the actions its keys and its frame loop call,
// shared by its sources: studio.cpp (callbacks, overlay, runs), actions.cpp
// (jumps, pause, steps, loops, bookmarks, saving), mouse.cpp (the timeline
// strip's mouse) and live.cpp (watching and reloading).
// Not for use outside studio/.
#pragma once

#include <string>
#include <vector>

#include "studio/bookmarks.h"
#include "studio/timeline.h"

// Where the maker's bookmarks are kept.
extern const char* const BOOKMARKS_PATH;   // "data/bookmarks.txt"

struct StudioSession {
    float start_ms = 0.0f;        // where the show phase begins
    bool started = false;         // the show phase has begun at start_ms
    bool paused = false;
    bool need_frame = false;      // while paused: draw the scene once (after a jump or a step)
    // While paused: the picture on screen is the frame the audience sees
    // there; false while a landing's pre-roll is still to come.
    bool exact = true;
    // Space pressed while a landing's pre-roll was still to come: the music
    // plays once the exact frame is on screen.
    bool play_pending = false;
    bool looping = false;
    int loop_scene = 0;           // looping without a range: over this scene
    bool has_range = false;       // a loop range, A..B (ms); looping is then over it
    float range_a = 0.0f, range_b = 0.0f;
    bool range_inside = false;    // the clock was inside the range at the last check
    bool show_loop = false;       // --loop: at the show's end, start again from 0
    bool overlay_shown = true;
    bool save_pending = false;    // save the next finished picture

    // The timeline strip and its mouse.
    bool strip_shown = true;
    TimelineView view;
    float scrub_ms = -1.0f;       // paused, dragging: the time to draw next frame, or -1
    float ghost_ms = -1.0f;       // playing, dragging: where the release will jump, or -1
    std::vector<Bookmark> bookmarks;

    // The last reload's result, for the overlay.
    std::string reload_line;
    bool reload_failed = false;
    std::vector<std::string> reload_log;

    // Frame timing, for the overlay: the last display call's length and the
    // frames played per second over the last second.
    double frame_ms = 0.0;
    double fps = 0.0;
    int fps_frames = 0;
    double fps_since = 0.0;
};

extern StudioSession session;

// Milliseconds of a steady clock.
double NowMs();
// "studio: at 190.000 s, scene 5": after every jump and at the start.
void StudioPrintAt();

// Time (actions.cpp). A jump goes to a music time clamped to the show (0 to
// the soundtrack's end) and prints where it landed, with "(the start)" or
// "(the end)" when it was clamped there and a suffix of the caller's;
// paused, it draws the frame there and stays paused. A scene loop follows to
// the scene landed in; a range loop stays.
void StudioJump(float ms, const std::string& suffix = "");
// The last playable moment: the soundtrack's end (ms).
float StudioEndMillis();
// Paused, draws the frame on screen again as a jump to the present time
// draws it; playing, does nothing.
void StudioRedrawPaused();
// Paused: runs a slice of the landing's pre-roll, and once it is done has
// the exact frame drawn (and plays on, when a play waits for it). Once per
// display call.
void StudioPreRollSlice();
void StudioTogglePause();
// One frame back (a jump) or forward (the show's next frame), paused only.
void StudioStepFrame(int direction);
// L: looping on and off, over the range when one is set, else over the
// current scene. StudioSetRange sets the range (and loops over it);
// StudioClearRange drops it (and stops looping).
void StudioToggleLoop();
void StudioSetRange(float a_ms, float b_ms);
void StudioClearRange();
// Full screen on or off (the window goes back to its size before).
void StudioToggleFullScreen();
// A looped scene starts again once the clock reaches its end; a range once
// the clock reaches B from inside it; with --loop, the show at its end.
void StudioCheckLoop();
void StudioPreviousScene();
void StudioNextScene();
// Keys 1-7: the scene's start.
void StudioSceneStart(int scene);

// Bookmarks (actions.cpp): M adds one at the present time to the file,
// [ and ] jump to the one before and after it.
void StudioLoadBookmarks(bool quiet_if_unchanged);
void StudioAddBookmark();
void StudioPreviousBookmark();
void StudioNextBookmark();

// The timeline strip's mouse (mouse.cpp), and the scrub a drag has asked
// for, drawn with the next frame (with a grain of the soundtrack to hear).
void StudioMouse(int button, int state, int x, int y);
// StudioMouse with the Shift key's state given (for callers outside the
// toolkit's input callbacks, where it cannot be asked for).
void StudioPointer(int button, int state, int x, int y, bool shift);
void StudioMotion(int x, int y);
void StudioPassiveMotion(int x, int y);
void StudioApplyScrub();
// Saves the held picture as out/studio-<seconds>.png, now if paused, else
// from the next finished frame.
void StudioRequestSave();
void StudioSaveNow();

// Live reloading (live.cpp).
void StudioStartWatching();
// Reloads what changed and has been quiet long enough; once per frame.
void StudioPollReloads();
// Reloads everything now.
void StudioReloadAll();
