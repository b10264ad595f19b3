// The studio's copy of the show's picture: the frame the post pass last
// finished, kept so that a paused show can be shown again (with the overlay
// over it) without drawing the scene again, and saved as a PNG file.
#pragma once

#include <string>

// Copies the window's picture (window_framebuffer, just finished by the post
// pass, before anything is drawn over it) into the kept picture, which
// follows the window's size. Leaves the post pass's framebuffer bound.
void HoldPicture();

// Draws the kept picture into the window, as it was held.
void ShowHeldPicture();

// True once a picture of the window's present size is held.
bool PictureHeld();

// Writes the kept picture to path as an RGB PNG file, creating the folder
// if needed. False with the reason in *error.
bool SaveHeldPicture(const std::string& path, std::string* error);
