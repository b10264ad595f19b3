// The studio's overlay: a few lines of text in the window's top-left corner,
// and a small kit of rectangles and text for the timeline strip, drawn after
// the post pass (so no scene, capture or audience ever sees it) with the
// toolkit's texture fonts and the console's shader pair.
//
// A frame's overlay is one batch: OverlayBegin, then any rectangles, text and
// OverlayLines, then OverlayFlush draws them all with one call. Coordinates
// are window pixels with the origin at the bottom-left corner.
#pragma once

#include <string>
#include <vector>

#include "toolkit/vec234.h"

struct OverlayLine {
    std::string text;   // Latin-1; characters without a glyph are skipped
    bool alert;         // drawn in red (a failed reload and its log)
};

// Makes the overlay's font, its atlas (its own: the console's stays as the
// show has it) and its vertex buffer, with every glyph it can draw loaded at
// once, so that drawing never uploads the atlas. Needs the GL context and
// the console's shader program (start-up makes both).
void OverlayInit();

// Starts the frame's batch.
void OverlayBegin();
// A rectangle of one colour (alpha blended).
void OverlayRect(float x0, float y0, float x1, float y1, const vec4& color);
// Text with its baseline at y from x, cut before the first glyph that would
// pass max_x; returns the pen's end.
float OverlayText(const std::string& text, float x, float baseline, const vec4& color, float max_x = 1e9f);
float OverlayTextWidth(const std::string& text);
// The font's line step and ascender, in pixels.
float OverlayLineStep();
float OverlayAscender();
// The lines over a dark box in the window's top-left corner, broken where
// wider than the window.
void OverlayLines(const std::vector<OverlayLine>& lines);
// Draws the batch into the bound framebuffer, the window, of
// g_WindowWidth x g_WindowHeight pixels. Every piece of GL state it changes
// is put back, so the next frame's passes find what the post pass left.
void OverlayFlush();

// A part of the picture that seldom changes (the timeline strip but for its
// playhead) can be kept from frame to frame instead of being built again: it
// is built between OverlayBeginKept(key) and OverlayEndKept() when
// OverlayKeptIs(key) is false, and drawn, under the frame's batch, in every
// frame that calls OverlayShowKept().
bool OverlayKeptIs(unsigned long long key);
void OverlayBeginKept(unsigned long long key);
void OverlayEndKept();
void OverlayShowKept();

// OverlayBegin, OverlayLines, OverlayFlush.
void OverlayDraw(const std::vector<OverlayLine>& lines);
