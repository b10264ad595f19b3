// The studio mode: the show, for the people who make and tune it. It plays
// exactly as the show does, and on top of that it seeks, pauses, steps and
// loops, reloads the data its files change, and draws an overlay; every
// action writes one line on standard output ("studio: ...").
//
// It is a layer over the show: it drives the engine through the frame
// loop's own callbacks and hooks (display, idle, reshape, frame_complete),
// the seek entry points of the subsystems and the shader and image tables'
// rebuild calls. The scenes, the post pass and the frame loop know nothing
// of it.
#pragma once

#include "studio/options.h"

// vornak's main after the command line is parsed: the show (from its start
// or from options.from) or the studio mode. Returns the process's status.
int RunVornak(const ShowOptions& options);
