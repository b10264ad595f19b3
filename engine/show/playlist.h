// The scene table and the playlist: which scene draws, which scene logic
// runs, and how the music clock picks the running scene.
#pragma once

#include "engine/state/clock.h"

typedef void (*SceneRenderCallback)();
typedef void (*SceneLogicCallback)(float dt);

// Indexed by scene number: 0 is the loader, 1 to 7 the show's scenes.
extern const SceneRenderCallback scene_render[8];
extern const SceneLogicCallback scene_logic[8];

// A logic callback that does nothing.
void dummy(float dt);

// Picks the scene whose half-open interval [start, end) holds millis. On a
// change it sets scene_start_millis and empties the console's lines. A clock
// outside every interval (negative, 320000 or more, NaN) changes nothing.
void demo_playlist();
