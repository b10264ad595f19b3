#include "engine/scenes/scenes.h"
#include "engine/scenes/unfinished.h"

// UNFINISHED: stand-in until the scene exists; it leaves a black picture.
void LeadMaskScene()
{
    UnfinishedScene();
}
