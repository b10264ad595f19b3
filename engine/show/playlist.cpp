#include "engine/show/playlist.h"

#include <cmath>
#include <cstdlib>

#include "engine/console/console.h"
#include "engine/console/typing.h"
#include "engine/scenes/loader.h"
#include "engine/scenes/scenes.h"
#include "engine/show/frameloop.h"
#include "toolkit/vector.h"

const SceneRenderCallback scene_render[8] = {
    Loader, LeadMaskScene, CopScene, VedodeScene, LongScene, EyeScene, RedCircleScene, ZandoThreeScene,
};

const SceneLogicCallback scene_logic[8] = {
    ConsoleLogicLoader, ConsoleLogic, dummy, ConsoleLogic2, dummy, dummy, dummy, dummy,
};

void dummy(float dt)
{
    (void)dt;
}

void demo_playlist()
{
    int scene = SceneAtMillis(millis);
    if (scene == 0 || scene == current_scene) return;
    current_scene = scene;
    scene_start_millis = millis;
    if (!console) return;
    // The console owns its line strings: free them before the list forgets
    // them. The prompt and the input line stay.
    for (size_t i = 0; i < vector_size(console->lines); i++)
        free(*(char16_t* const*)vector_get(console->lines, i));
    vector_clear(console->lines);
}
