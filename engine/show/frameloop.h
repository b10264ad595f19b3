// The process's frame loop: window and GL context, the toolkit callbacks, and
// the two phases of a run (loading while scene 0 loads assets, then the show
// driven by the soundtrack's clock). Everything runs on the main thread.
#pragma once

#include "engine/state/frame.h"
#include "engine/state/hooks.h"

// Initialises freeglut, opens the window, initialises GLEW (exit status 1 on
// failure), sets the base GL state and registers the callbacks.
void InitGraphics(int argc, char** argv);
// Logs and enters the toolkit's main loop.
void StartMainLoop();

// One frame's picture, not presented: the running scene into the offscreen
// targets, then the post pass into window_framebuffer.
void DrawFrame();
// The logic step after the music step: the playlist, the running scene's
// logic and the parameter driver at the present clock.
void ShowLogic();

// Toolkit callbacks.
void display();
void timer(int value);
void logic();
void keyPress(unsigned char key, int x, int y);
// The window's close button: quits as a key does.
void windowClosed();
void quit();
