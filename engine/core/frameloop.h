// The process's frame loop: window and GL context, the toolkit callbacks, and
// the two phases of a run (loading while scene 0 loads assets, then the show
// driven by the soundtrack's clock). Everything runs on the main thread.
#pragma once

struct console_t;
class YUVFrame;

extern int frame;                 // completed display calls, loading frames included
extern console_t* console;        // the on-screen console, created once at start-up
extern unsigned int shader;       // the console's text shader program
extern YUVFrame* myVideoFrame;    // the video frame object that main owns
extern int c_Width, c_Height;     // window size requested at start-up: 640 x 360 (--size)
extern int g_Width, g_Height;     // the drawing size: the offscreen targets', set by every reshape event
// The window's own size, set by every reshape event. The same as
// g_Width x g_Height unless the scenes draw at a render scale below 1, when
// only the post pass (and what is drawn over its picture) works at this size.
extern int g_WindowWidth, g_WindowHeight;
extern bool window_fullscreen;    // --fullscreen: the window fills its screen from the start
extern float g_nearPlane, g_farPlane;

// The framebuffer that stands for the window: 0 in the show. The post pass
// draws each finished picture into it; offline rendering points it at a
// target of its own, of the size it records.
extern unsigned int window_framebuffer;
// Called by display() once the frame's picture is complete in
// window_framebuffer, before the buffers are swapped; null in the show.
extern void (*frame_complete)();

// The frame counter's value at the first frame of the show phase (how many
// loading frames came before it); -1 until loading has ended.
extern int show_first_frame;

// The plain show's pause (engine/core/transport.h): while frame_held is
// true, display() shows the held picture (engine/render/held.h) instead of
// drawing, so the scenes, the frame counter and the logic after the frame
// stand still. frame_draw_once makes the next display call draw its frame
// all the same (a jump while paused) and hold it.
extern bool frame_held;
extern bool frame_draw_once;

// While true, logic() does nothing: a jump's landing (or its pre-roll)
// waits for its frame, whose logic steps the jump has done already, and
// idle calls in between would add steps a straight run does not have. Set
// by the jumps; display() clears it once it has drawn a frame.
extern bool logic_held;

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
