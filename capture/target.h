// The picture the capture records: an offscreen framebuffer of the chosen
// size that stands for the window (window_framebuffer), so the size does not
// depend on the window or the screen, and reading it back.
#pragma once

#include <cstdint>
#include <string>

// Creates the target and points window_framebuffer at it. Colour only: the
// one pass that draws into it is the post pass, a screen quad right after a
// clear, which passes any depth test against the cleared depth; a depth
// buffer would change no pixel and cost a clear per frame. False with the
// reason in *error when the driver cannot render that size: beyond its
// largest texture, renderbuffer or viewport, or a target it reports
// incomplete or cannot allocate.
bool CreateCaptureTarget(int width, int height, std::string* error);

// Reads the finished picture into pixels: width x height RGBA pixels, 4
// bytes each, rows from the bottom of the picture up. RGBA is the target's
// own layout, so the driver copies rows instead of swapping bytes.
void ReadCaptureTarget(uint8_t* pixels);
