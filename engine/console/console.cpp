// The console record: creation with its styles and fonts, the line list and
// the editing actions on the input line.
#include "engine/console/console.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "toolkit/texture-font.h"

texture_atlas_t* atlas = nullptr;

// The toolkit's report of a failed allocation, then exit status 1.
#define OUT_OF_MEMORY()                                                           \
    do {                                                                          \
        fprintf(stderr, "line %d: No more memory for allocating data\n", __LINE__); \
        exit(EXIT_FAILURE);                                                       \
    } while (0)

static size_t Length(const char16_t* text)
{
    size_t n = 0;
    while (text[n]) n++;
    return n;
}

// A new zero-terminated string holding a followed by the first b_count
// characters of b.
static char16_t* Concat(const char16_t* a, const char16_t* b, size_t b_count)
{
    size_t a_count = Length(a);
    char16_t* s = (char16_t*)malloc((a_count + b_count + 1) * sizeof(char16_t));
    if (!s) OUT_OF_MEMORY();
    memcpy(s, a, a_count * sizeof(char16_t));
    memcpy(s + a_count, b, b_count * sizeof(char16_t));
    s[a_count + b_count] = 0;
    return s;
}

static vec4 Color(float r, float g, float b, float a)
{
    vec4 c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

// The eight styles. Every style starts as a copy of the normal one; those
// without a font of their own share the normal style's 40-pixel term font
// (`family` and `size` only describe the style, the font is what draws).
static void CreateStyles(console_t* self)
{
    markup_t normal;
    memset(&normal, 0, sizeof(normal));
    normal.family = "vellumar_fonts/VeraMono.ttf";
    normal.size = 23.0f;
    normal.bold = 0;
    normal.italic = 0;
    normal.rise = 0.0f;
    normal.spacing = 0.0f;
    normal.gamma = 1.0f;
    normal.foreground_color = Color(0.35f, 0.55f, 0.35f, 0.7f);
    // The fonts are made in this order so that their solid glyphs take the
    // first four atlas regions.
    normal.font = texture_font_new(atlas, "vellumar_fonts/term.ttf", 40);
    texture_font_t* bold = texture_font_new(atlas, "vellumar_fonts/VeraMoBd.ttf", 23);
    texture_font_t* italic = texture_font_new(atlas, "vellumar_fonts/VeraMoIt.ttf", 23);
    texture_font_t* bold_italic = texture_font_new(atlas, "vellumar_fonts/VeraMoBI.ttf", 13);

    for (markup_t& style : self->markup) style = normal;
    self->markup[MARKUP_ERROR].foreground_color = Color(1.0f, 0.0f, 0.0f, 0.7f);
    self->markup[MARKUP_WARNING].foreground_color = Color(1.0f, 0.5f, 0.5f, 0.7f);
    self->markup[MARKUP_OUTPUT].foreground_color = Color(0.0f, 0.0f, 1.0f, 0.7f);
    self->markup[MARKUP_BOLD].bold = 1;
    self->markup[MARKUP_BOLD].font = bold;
    self->markup[MARKUP_ITALIC].italic = 1;
    self->markup[MARKUP_ITALIC].font = italic;
    self->markup[MARKUP_BOLD_ITALIC].bold = 1;
    self->markup[MARKUP_BOLD_ITALIC].italic = 1;
    self->markup[MARKUP_BOLD_ITALIC].font = bold_italic;
    self->markup[MARKUP_FAINT].foreground_color = Color(0.25f, 0.45f, 0.25f, 0.7f);
}

console_t* console_new()
{
    console_t* self = (console_t*)calloc(1, sizeof(console_t));
    if (!self) {
        fprintf(stderr, "line %d: No more memory for allocating data\n", __LINE__);
        return nullptr;
    }
    self->buffer = vertex_buffer_new("vertex:3f,tex_coord:2f,color:4f");
    if (!self->buffer) {
        fprintf(stderr, "line %d: No more memory for allocating data\n", __LINE__);
        free(self);
        return nullptr;
    }
    self->lines = vector_new(sizeof(char16_t*));
    self->prompt = Concat(u"", u"", 0);
    self->cursor = 0;
    // input, killring, handlers and pen are zero from calloc.
    atlas = texture_atlas_new(512, 512, 1);
    CreateStyles(self);
    return self;
}

static void FreeLines(console_t* self)
{
    for (size_t i = 0; i < vector_size(self->lines); i++) {
        free(*(char16_t* const*)vector_get(self->lines, i));
    }
    vector_clear(self->lines);
}

void console_delete(console_t* self)
{
    if (!self) return;
    FreeLines(self);
    vector_delete(self->lines);
    free(self->prompt);
    vertex_buffer_delete(self->buffer);
    // The normal style's font is shared by four styles; the other three
    // fonts belong to one style each.
    texture_font_t* fonts[4] = {self->markup[MARKUP_NORMAL].font, self->markup[MARKUP_BOLD].font,
                                self->markup[MARKUP_ITALIC].font, self->markup[MARKUP_BOLD_ITALIC].font};
    texture_atlas_t* shared = fonts[0] ? fonts[0]->atlas : nullptr;
    for (texture_font_t* font : fonts) {
        if (font) texture_font_delete(font);
    }
    if (shared) {
        if (atlas == shared) atlas = nullptr;
        texture_atlas_delete(shared);
    }
    free(self);
}

void console_clear(console_t* self)
{
    if (!self) return;
    FreeLines(self);
    memset(self->input, 0, sizeof self->input);
    memset(self->killring, 0, sizeof self->killring);
    self->cursor = 0;
}

void console_connect(console_t* self, const char* signal, console_callback_t callback)
{
    if (!self || !signal) return;
    if (strcmp(signal, "activate") == 0) {
        self->handlers[__SIGNAL_ACTIVATE__] = callback;
    } else if (strcmp(signal, "complete") == 0) {
        self->handlers[__SIGNAL_COMPLETE__] = callback;
    } else if (strcmp(signal, "history-next") == 0) {
        self->handlers[__SIGNAL_HISTORY_NEXT__] = callback;
    } else if (strcmp(signal, "history-prev") == 0) {
        self->handlers[__SIGNAL_HISTORY_PREV__] = callback;
    }
}

static void PushEmptyLine(console_t* self)
{
    char16_t* line = Concat(u"", u"", 0);
    vector_push_back(self->lines, &line);
}

void console_print(console_t* self, const char16_t* text)
{
    if (!self || !text) return;
    for (;;) {
        if (vector_empty(self->lines)) PushEmptyLine(self);
        const char16_t* last = *(char16_t* const*)vector_back(self->lines);
        size_t last_count = Length(last);
        if (last_count > 0 && last[last_count - 1] == u'\n') PushEmptyLine(self);

        // Up to and including the first newline, or all of the text.
        size_t take = 0;
        while (text[take] && text[take] != u'\n') take++;
        bool newline = text[take] == u'\n';
        if (newline) take++;

        size_t index = vector_size(self->lines) - 1;
        char16_t* old = *(char16_t* const*)vector_get(self->lines, index);
        char16_t* line = Concat(old, text, take);
        vector_set(self->lines, index, &line);
        free(old);

        if (!newline || text[take] == 0) return;
        text += take;
    }
}

// Writes the kill ring to standard error as "Kill ring: %ls". Characters the
// current locale cannot write come out as '?', so the whole line always
// appears (a failed conversion would otherwise cut it short).
static void ReportKillRing(const char16_t* killring)
{
    wchar_t wide[CONSOLE_LINE_SIZE];
    size_t n = 0;
    for (; killring[n] && n < CONSOLE_LINE_SIZE - 1; n++) {
        char bytes[MB_LEN_MAX];
        mbstate_t state;
        memset(&state, 0, sizeof(state));
        wchar_t c = (wchar_t)killring[n];
        wide[n] = wcrtomb(bytes, c, &state) == (size_t)-1 ? L'?' : c;
    }
    wide[n] = 0;
    fprintf(stderr, "Kill ring: %ls\n", wide);
}

static void Signal(console_t* self, int signal)
{
    if (self->handlers[signal]) self->handlers[signal](self, self->input);
}

// Largest input length that "type" may still add to, and that "yank" may
// reach: the buffer keeps its terminating zero and one spare place.
static const size_t INPUT_LIMIT = CONSOLE_LINE_SIZE - 2;

void console_process(console_t* self, const char* action, unsigned char key)
{
    if (!self || !action) return;
    char16_t* input = self->input;
    size_t n = Length(input);
    if (self->cursor > n) self->cursor = n;
    size_t at = self->cursor;

    if (strcmp(action, "type") == 0) {
        // A zero would end the line at the cursor and lose what follows.
        if (key == 0) return;
        if (n > INPUT_LIMIT) {
            fprintf(stderr, "Input buffer is full\n");
            return;
        }
        memmove(input + at + 1, input + at, (n - at + 1) * sizeof(char16_t));
        input[at] = (char16_t)key;
        self->cursor = at + 1;
    } else if (strcmp(action, "enter") == 0) {
        Signal(self, __SIGNAL_ACTIVATE__);
        console_print(self, self->prompt);
        console_print(self, input);
        console_print(self, u"\n");
        input[0] = 0;
        self->cursor = 0;
    } else if (strcmp(action, "right") == 0) {
        if (at < n) self->cursor = at + 1;
    } else if (strcmp(action, "left") == 0) {
        if (at > 0) self->cursor = at - 1;
    } else if (strcmp(action, "delete") == 0) {
        if (at < n) memmove(input + at, input + at + 1, (n - at) * sizeof(char16_t));
    } else if (strcmp(action, "backspace") == 0) {
        if (at > 0) {
            memmove(input + at - 1, input + at, (n - at + 1) * sizeof(char16_t));
            self->cursor = at - 1;
        }
    } else if (strcmp(action, "kill") == 0) {
        if (at < n) {
            memcpy(self->killring, input + at, (n - at + 1) * sizeof(char16_t));
            input[at] = 0;
            ReportKillRing(self->killring);
        }
    } else if (strcmp(action, "yank") == 0) {
        size_t k = Length(self->killring);
        if (k + n <= INPUT_LIMIT) {
            memmove(input + at + k, input + at, (n - at + 1) * sizeof(char16_t));
            memcpy(input + at, self->killring, k * sizeof(char16_t));
            self->cursor = at + k;
        }
    } else if (strcmp(action, "home") == 0) {
        self->cursor = 0;
    } else if (strcmp(action, "end") == 0) {
        self->cursor = n;
    } else if (strcmp(action, "history-prev") == 0) {
        Signal(self, __SIGNAL_HISTORY_PREV__);
    } else if (strcmp(action, "history-next") == 0) {
        Signal(self, __SIGNAL_HISTORY_NEXT__);
    } else if (strcmp(action, "complete") == 0) {
        Signal(self, __SIGNAL_COMPLETE__);
    }
    // "clear", "escape" and any other name: nothing.
}
