// The held picture: a copy of the frame the post pass last finished, so that
// a paused show can be shown again without drawing the scene again (which
// would move the scenes' frame-by-frame state and their targets on).
#pragma once

// Copies the window's picture (window_framebuffer, just finished by the post
// pass, before anything is drawn over it) into the held picture, which
// follows the window's size. Leaves window_framebuffer bound.
void HoldPicture();

// Draws the held picture into window_framebuffer, as it was held.
void ShowHeldPicture();

// True once a picture of the window's present size is held.
bool PictureHeld();

// The framebuffer that holds it (0 before the first hold), for reading it
// back; its size is the window's.
unsigned int HeldPictureFramebuffer();
