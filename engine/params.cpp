#include "engine/params.h"

// UNFINISHED: stand-in until the timeline exists; it drives nothing.
void UpdateShaderParams()
{
}
