// The studio mode: the show, for the people who make and tune it. It plays
// exactly as the show does, and on top of that it seeks, pauses, steps and
// loops, reloads the data its files change, and draws an overlay; every
// action writes one line on standard output ("studio: ...").
//
// It is a layer over the show: it drives the engine through the frame
// loop's own callbacks and its frame_complete hook,
// the seek entry points of the subsystems and the shader and image tables'
// rebuild calls. The scenes, the post pass and the frame loop know nothing
// of it.
#pragma once

// The studio mode's run (program/main.cpp): before start-up,
// StudioConfigure gives it the start time and --loop, and makes the video
// follow the music; after it, StudioStart sets it up over the show, and the
// toolkit's main loop plays it.
void StudioConfigure(float from_ms, bool loop);
// The start time StudioConfigure was given.
float StudioStartMillis();

// What follows drives the studio without the toolkit's main loop, for tests
// and benchmarks; the studio mode itself only needs RunVornak.

// Sets the studio up over the show, after start-up: the overlay, the file
// watching, and the toolkit callbacks below in place of the show's display,
// idle, reshape and keyboard callbacks. The show phase begins at from_ms.
// The frame_complete hook is StudioFrameComplete, set by whoever drives it.
void StudioStart(float from_ms);

// The studio's toolkit callbacks: one frame (drawn, or the held picture
// while paused), and the keys.
void StudioDisplay();
// The studio's frame_complete hook (the program installs it): the picture
// held while paused, a save, the strip and the overlay over the picture.
void StudioFrameComplete();
void StudioKeyboard(unsigned char key, int x, int y);
void StudioSpecial(int key, int x, int y);
// The mouse (on the timeline strip), shift given: x, y in window pixels from
// the top-left corner, button and state as the toolkit gives them (the
// wheel is buttons 3 and 4).
void StudioPointer(int button, int state, int x, int y, bool shift);
void StudioMotion(int x, int y);

// Whether the show phase has begun, and whether the studio is paused.
bool StudioStarted();
bool StudioPaused();
