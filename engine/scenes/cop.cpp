#include "engine/scenes/scenes.h"

// UNFINISHED: stand-in until the scene exists; it draws nothing.
void CopScene()
{
}
