#include "engine/console/console.h"

#include <cstdlib>

// UNFINISHED: stand-in console with an empty line list and nothing else.
console_t* console_new()
{
    console_t* self = (console_t*)calloc(1, sizeof(console_t));
    if (!self) return nullptr;
    self->lines = vector_new(sizeof(wchar_t*));
    return self;
}

// UNFINISHED: stand-in; draws nothing.
void console_render(console_t* self)
{
    (void)self;
}
