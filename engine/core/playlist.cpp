/*
 * Maps the music time in millis to the current scene through a table of time ranges, and answers
 * when a given scene starts and ends. A scene change also records its moment and empties the
 * console's lines, so text doesn't carry over into the next scene.
 */
#include "engine/core/playlist.h"

#include <cmath>
#include <cstdlib>

#include "engine/console/console.h"
#include "engine/console/typing.h"
#include "engine/core/frameloop.h"
#include "engine/scenes/loader.h"
#include "engine/scenes/scenes.h"
#include "toolkit/vector.h"

const SceneRenderCallback scene_render[8] = {
    Loader, LeadMaskScene, CopScene, VedodeScene, LongScene, EyeScene, RedCircleScene, ZandoThreeScene,
};

// Same order as scene_render: slot 3 pairs VedodeScene with ConsoleLogic2.
const SceneLogicCallback scene_logic[8] = {
    ConsoleLogicLoader, ConsoleLogic, dummy, ConsoleLogic2, dummy, dummy, dummy, dummy,
};

int current_scene = 0;
float millis = 0.0f;
float scene_start_millis = 0.0f;

void dummy(float dt)
{
    (void)dt;
}

struct PlaylistEntry {
    int scene;
    float start;  // inclusive, ms
    float end;    // exclusive, ms
};

// Scene 0 (the loader) has no entry: the playlist never returns to it.
static const PlaylistEntry playlist[] = {
    {1, 0.0f, 111844.0f},      {2, 111844.0f, 148800.0f}, {3, 148800.0f, 184000.0f},
    {4, 184000.0f, 188737.0f}, {5, 188737.0f, 264000.0f}, {6, 264000.0f, 300000.0f},
    {7, 300000.0f, 320000.0f},
};

void demo_playlist()
{
    int previous = current_scene;
    // At exactly 111844 ms scene 1 no longer matches and scene 2 does. From 320000 ms on nothing
    // matches, so the current scene stays.
    for (const PlaylistEntry& entry : playlist) {
        if (millis >= entry.start && millis < entry.end) {
            current_scene = entry.scene;
            break;
        }
    }
    if (current_scene == previous) return;
    // The time the change was noticed, which can be later than the entry's start.
    scene_start_millis = millis;
    if (!console) return;
    // The console owns its line strings: free them before the list forgets
    // them. The prompt and the input line stay.
    for (size_t i = 0; i < vector_size(console->lines); i++)
        free(*(char16_t* const*)vector_get(console->lines, i));
    vector_clear(console->lines);
}

float SceneStartMillis(int scene)
{
    for (const PlaylistEntry& entry : playlist)
        if (entry.scene == scene) return entry.start;
    // Also scene 1's real start, so 0 doesn't prove the scene is unlisted.
    return 0.0f;
}

float SceneEndMillis(int scene)
{
    for (const PlaylistEntry& entry : playlist)
        if (entry.scene == scene) return entry.end;
    return 0.0f;
}
