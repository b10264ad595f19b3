// The show's start-up, shared by vornak and vornak-capture: the fixed order of
// steps from the banner line to the soundtrack stream, and the lifetime of
// the video player and its frame object around what runs after them.
#pragma once

#include <string>

#include "engine/state/paths.h"

// Runs the start-up steps in their order: the process settings (line-buffered
// standard output, freed memory kept in the heap), the banner, InitGraphics,
// the console and its shader, the video player and its frame object
// (myVideoFrame), the MIDI file, the mapping file and InitAudio. Then calls
// run(), with the player and the frame object alive until it returns, and
// returns its result. When the video cannot be opened it writes "could not
// open video file ..." and returns -2 without touching the MIDI file, the
// mapping file or the soundtrack.
int StartShow(int argc, char** argv, int (*run)());

// Whether the X display the window is to open on (name, or $DISPLAY when
// name is empty) answers. False with one line in *error that names DISPLAY
// and xvfb-run, for a machine without a screen.
bool CheckDisplay(const std::string& name, std::string* error);
