// The three offscreen render targets and the reshape callback that
// (re)creates them. Every scene draws into these targets, never straight into
// the window; the post pass then brings fake_framebuffer to the window.
//
// Each target is a framebuffer object (GL_EXT_framebuffer_object) with an
// RGBA8 colour texture (one level, GL_NEAREST, GL_REPEAT) and a 24-bit depth
// renderbuffer, all exactly g_Width x g_Height. The viewport and the one
// perspective projection of the program are set here; only the post pass
// moves the viewport to the window and back, when the targets are smaller
// than the window.
//
// The render scale (--render-scale) makes the targets smaller than the
// window: g_Width x g_Height is the window's size times render_scale, every
// scene pass draws at that size, and the post pass brings the picture up to
// the window (g_WindowWidth x g_WindowHeight). At 1 the two are the same and
// nothing of this shows.
#pragma once

// The targets' size as a share of the window's: 0.25 to 1, 1 by default.
// Set before the first reshape event.
extern float render_scale;

extern unsigned int fb, fb_tex, depth_rb;                                  // working target 1
extern unsigned int fb2, fb_tex2, depth_rb2;                               // working target 2
extern unsigned int fake_framebuffer, fake_framebuffer_tex, depth_rb3;    // the finished scene image

// Creates the targets in the order fb, fb2, fake_framebuffer at
// g_Width x g_Height; fake_framebuffer starts opaque black, the other two
// undefined. Logs the size once and "\tInitFBO() status:
// GL_FRAMEBUFFER_COMPLETE" per target; an incomplete target (or a driver
// without framebuffer objects) is logged and ends the process with status 1.
// Leaves framebuffer 0, renderbuffer 0 and fake_framebuffer_tex bound.
void InitFBO();

// GLUT reshape callback: records the new window size (and the drawing size,
// the window's times render_scale), sets the viewport to the drawing size
// and the projection (65 degrees vertical at the window's aspect ratio,
// g_nearPlane..g_farPlane), deletes the old targets and creates new ones of
// the drawing size, and chooses the filtering
// of the pictures drawn at screen scale for that size (UpdateImageFiltering
// in assets.h). An event with a zero
// width or height (a minimised window) is logged and otherwise ignored: the
// size and the targets stay as they were.
void reshape(int width, int height);

// Puts the three targets back as InitFBO makes them, for a picture that
// starts fresh at another moment of the show: fb and fb2 cleared to
// (0, 0, 0, 0), fake_framebuffer to opaque black, depth to 1.0. Leaves what
// the post pass leaves: window_framebuffer bound, clear colour (0, 0, 0, 0)
// and clear depth 1.0.
void ResetTargets();
