// The studio's actions for remote control (the live layer's OSC messages and
// its timecode chase): each does what its key does and writes the same
// "studio: ..." line. Main thread only, after StudioStart.
#pragma once

#include "engine/show/transport.h"

// The studio's transport: its jump, pause and play with their "studio: ..."
// lines, for everything that moves the show while the studio runs.
extern const Transport studio_transport;

// Whether the studio runs and its show phase has begun: before that the
// actions do nothing.
bool StudioControlReady();
bool StudioControlPaused();

void StudioControlJump(float ms);          // "studio: at ..."
void StudioControlPause();                 // no line if already paused
void StudioControlPlay();                  // no line if already playing
// The start of scene 1 to 7.
void StudioControlScene(int scene);
// Loop the current scene: 1 on, 0 off, -1 toggle.
void StudioControlLoop(int on);
// One frame back (-1) or forward (1) while paused.
void StudioControlStep(int direction);
void StudioControlReload();
void StudioControlSave();
// The overlay: 1 shown, 0 hidden, -1 toggle.
void StudioControlOverlay(int on);

// The studio's seams for the live layer: called once per studio frame
// before anything is drawn (null: nothing to call), and a line the overlay
// shows under the others (the last live event; empty: none).
extern void (*studio_live_poll)();
extern const char* (*studio_live_line)();
