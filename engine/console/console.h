// The on-screen console: a list of finished text lines, a prompt and an input
// line with a cursor, drawn as styled glyph quads over the scene image.
//
// Nobody types into it directly: the recorded-typing replay (typing.h) turns
// key bytes into the editing actions of console_process. Start-up creates the
// one console into the global `console`; the playlist empties its line list
// at every scene change; the post pass draws it with console_render.
//
// Characters are 16-bit code units, held as char16_t. The input line takes
// the bytes 0-255 as the characters U+0000-U+00FF.
#pragma once

#include <stddef.h>

#include "toolkit/mat4.h"
#include "toolkit/markup.h"
#include "toolkit/texture-atlas.h"
#include "toolkit/vec234.h"
#include "toolkit/vector.h"
#include "toolkit/vertex-buffer.h"

// Text styles, indices into console_t::markup. The render pass draws the
// lines faint, the prompt bold and the input normal; the others are unused.
const int MARKUP_NORMAL = 0;
const int MARKUP_DEFAULT = 0;
const int MARKUP_ERROR = 1;
const int MARKUP_WARNING = 2;
const int MARKUP_OUTPUT = 3;
const int MARKUP_BOLD = 4;
const int MARKUP_ITALIC = 5;
const int MARKUP_BOLD_ITALIC = 6;
const int MARKUP_FAINT = 7;

// Signals, indices into console_t::handlers.
const int __SIGNAL_ACTIVATE__ = 0;
const int __SIGNAL_COMPLETE__ = 1;
const int __SIGNAL_HISTORY_NEXT__ = 2;
const int __SIGNAL_HISTORY_PREV__ = 3;

// Room for the input line and the kill ring, terminating zero included: the
// input holds at most 511 characters.
const size_t CONSOLE_LINE_SIZE = 512;

struct console_t;
// A signal handler receives the console and its input line.
typedef void (*console_callback_t)(console_t* console, const char16_t* input);

struct console_t {
    vector_t* lines;                         // char16_t* each, owned, oldest first; a
                                             // complete line ends with '\n'
    char16_t* prompt;                        // drawn before the input; owned
    char16_t killring[CONSOLE_LINE_SIZE];    // text last cut by "kill"
    char16_t input[CONSOLE_LINE_SIZE];       // the line being typed
    size_t cursor;                           // insertion point, 0 ... input length
    markup_t markup[8];                      // the styles, by MARKUP_* index
    vertex_buffer_t* buffer;                 // glyph quads, rebuilt every frame
    vec2 pen;                                // pen position in pixels while drawing
    console_callback_t handlers[4];          // by __SIGNAL_*__ index; null if unconnected
};

// One console vertex, the layout "vertex:3f,tex_coord:2f,color:4f" (36 bytes).
struct vertex_t {
    float x, y, z;     // position in pixels
    float s, t;        // atlas texture coordinates
    float r, g, b, a;  // colour
};

extern console_t* console;               // the console (defined with the frame loop)
extern unsigned int shader;              // its shader program (defined with the frame loop)
extern texture_atlas_t* atlas;           // the one 512 x 512 single-channel atlas of its fonts
extern mat4 model, view, projection;     // the matrices it is drawn with

// Creates a console with no lines, an empty prompt and input, the eight
// styles and their four fonts (term 40, Vera Mono bold 23, italic 23,
// bold-italic 13, in that order) on a new shared atlas, which also becomes
// the global `atlas`. Needs no GL context. Returns null, after the toolkit's
// out-of-memory message, if the record cannot be allocated; every console
// function treats a null console as no console and does nothing.
console_t* console_new();

// Releases the console: its lines, prompt, vertex buffer, fonts and the atlas
// they share (the global `atlas` is reset if it was that one). The show never
// calls it; the console lives for the whole run.
void console_delete(console_t* self);

// Empties the console as console_new left it: no lines, an empty input line
// with the cursor at its start and an empty kill ring. The prompt, the
// styles and the signal handlers stay.
void console_clear(console_t* self);

// Stores `callback` for the signal "activate", "complete", "history-next" or
// "history-prev"; any other name is ignored.
void console_connect(console_t* self, const char* signal, console_callback_t callback);

// Appends text to the lines. A line is complete once it ends with '\n'; text
// goes on the open last line, and every '\n' completes the line it ends.
void console_print(console_t* self, const char16_t* text);

// Performs one editing action on the input line; `key` matters only for
// "type", which inserts it (as U+0000-U+00FF) at the cursor. Actions:
// type, enter, right, left, delete, backspace, kill, yank, home, end, clear,
// history-prev, history-next, complete; any other name does nothing.
// A full input line (511 characters) rejects "type" with "Input buffer is
// full" on standard error; a "yank" that would pass 510 characters is
// refused silently; "kill" reports the kill ring on standard error.
void console_process(console_t* self, const char* action, unsigned char key);

// Appends the quad of one character at the pen in the given style and
// advances the pen; `previous` is the character drawn just before it on the
// same run (for kerning), or 0. A character without a glyph adds nothing.
void console_add_glyph(console_t* self, char16_t current, char16_t previous, markup_t* style);

// Rebuilds the console's vertex buffer and draws it in one call with the
// global `shader`, `atlas` and matrices. The text block hangs from the top
// of the current viewport: the lines (faint), then the prompt (bold) and the
// input (normal) on the line after them, with a cursor bar at the input's
// cursor. Uploads the atlas first if no glyph batch has done so yet (the
// fonts' solid glyphs, which the cursor uses, are made without one). Leaves its GL state set (texture 2D and blending on, unit 0 active,
// the atlas bound, the shader in use).
void console_render(console_t* self);
