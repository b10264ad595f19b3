// The three offscreen render targets, all of the window's size, and the
// reshape callback that (re)creates them.
#pragma once

extern unsigned int fb, fb_tex, depth_rb;                                  // working target 1
extern unsigned int fb2, fb_tex2, depth_rb2;                               // working target 2
extern unsigned int fake_framebuffer, fake_framebuffer_tex, depth_rb3;    // the finished scene image

// Creates the three targets at g_Width x g_Height; exits (status 1) if one
// is incomplete.
void InitFBO();
// GLUT reshape callback: new window size in pixels.
void reshape(int width, int height);
