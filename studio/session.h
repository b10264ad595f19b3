// The studio's own state and the actions its keys and its frame loop call,
// shared by its sources: studio.cpp (callbacks, overlay, runs), actions.cpp
// (jumps, pause, steps, loop, saving) and live.cpp (watching and reloading).
// Not for use outside studio/.
#pragma once

#include <string>
#include <vector>

struct StudioSession {
    float start_ms = 0.0f;        // where the show phase begins
    bool started = false;         // the show phase has begun at start_ms
    bool paused = false;
    bool need_frame = false;      // while paused: draw the scene once (after a jump or a step)
    bool looping = false;
    int loop_scene = 0;
    bool show_loop = false;       // --loop: at the show's end, start again from 0
    bool overlay_shown = true;
    bool save_pending = false;    // save the next finished picture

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

// Time (actions.cpp). A jump goes to a music time clamped to the show and
// prints where it landed; paused, it draws the frame there and stays paused.
void StudioJump(float ms);
// Paused, draws the frame on screen again as a jump to the present time
// draws it; playing, does nothing.
void StudioRedrawPaused();
void StudioTogglePause();
// One frame back (a jump) or forward (the show's next frame), paused only.
void StudioStepFrame(int direction);
void StudioToggleLoop();
// Full screen on or off (the window goes back to its size before).
void StudioToggleFullScreen();
// A looped scene starts again once the clock reaches its end.
void StudioCheckLoop();
void StudioPreviousScene();
void StudioNextScene();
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
