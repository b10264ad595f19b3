// The on-screen console: finished lines, a prompt and an input line.
#pragma once

#include "toolkit/vector.h"

// UNFINISHED: only the line list exists until the console is built.
struct console_t {
    vector_t* lines;  // finished lines (wide-string pointers), oldest first
};

extern console_t* console;

console_t* console_new();
// Draws the console (UNFINISHED: draws nothing yet).
void console_render(console_t* self);
