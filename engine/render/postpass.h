// The post pass that ends every frame. The scene has left its image in
// fake_framebuffer; in scenes 1 and 3 the console is drawn over it, in window
// pixels with the origin at the bottom-left; then the image goes to the window
// through the `vhs` program with "width", "height", "time" (tenths of a second
// since the scene began), "effu" and "texture0" (unit 0, the scene image),
// drawn on the screen quad.
//
// It leaves for the next frame: framebuffer 0 (window_framebuffer) bound, the vhs program in use,
// blending off, texture unit 0 active with fake_framebuffer_tex bound, clear
// colour (0, 0, 0, 0) and clear depth 1.0. Scenes rely on that clear colour.
// Before the vhs program is loaded its entry is 0 and the quad is drawn by
// the fixed-function pipeline.
#pragma once

// effuon: 1.0 for the tape look (scenes 1 to 3), 0.0 for a clean picture.
void VHSPost(float effuon);
