// The studio's overlay: a few lines of text in the window's top-left corner,
// drawn after the post pass (so no scene, capture or audience ever sees it)
// with the toolkit's texture fonts and the console's shader pair.
#pragma once

#include <string>
#include <vector>

struct OverlayLine {
    std::string text;   // Latin-1; characters without a glyph are skipped
    bool alert;         // drawn in red (a failed reload and its log)
};

// Makes the overlay's font, its atlas (its own: the console's stays as the
// show has it) and its vertex buffer, with every glyph it can draw loaded at
// once, so that drawing never uploads the atlas. Needs the GL context and
// the console's shader program (start-up makes both).
void OverlayInit();

// Draws the lines over a dark box into the bound framebuffer, the window, of
// g_WindowWidth x g_WindowHeight pixels. Every piece of GL state it changes is put back,
// so the next frame's passes find what the post pass left.
void OverlayDraw(const std::vector<OverlayLine>& lines);
