// The state of the frame loop that every subsystem reads: the frame counter,
// the window and drawing sizes, the console and the video frame objects,
// the framebuffer that stands for the window, and the flags a pause or a
// jump sets for the frame loop (engine/show/frameloop.h runs it). Plain
// globals, main thread only.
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

// The frame counter's value at the first frame of the show phase (how many
// loading frames came before it); -1 until loading has ended.
extern int show_first_frame;

// The plain show's pause (engine/show/transport.h): while frame_held is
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
