// The layers' hooks into the engine, installed in one place, in the order
// they run: the frame loop's and the parameter driver's
// (engine/state/hooks.h) and the studio's seams for the live layer
// (studio/control.h), for the mode the command line asks for.
#pragma once

struct ProgramOptions;

// After start-up, before the main loop (the live layer is open by then).
// Without options it sets none: the show runs as it always has.
void InstallHooks(const ProgramOptions& options);
