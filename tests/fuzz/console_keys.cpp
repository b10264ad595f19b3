// libFuzzer target: the console's line editing driven by arbitrary key bytes.
// Every byte goes through the replay's key mapping (on_key_press); the bytes
// that mapping leaves unused also reach the cursor moves and the other
// actions: 2 left, 6 right, 14 history-next, 16 history-prev, 0 "type" with
// the byte 0. A model of the input line, cursor, kill ring and finished lines
// follows every key, and any difference aborts, as do the console's own
// memory faults under the sanitizers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/console/console.h"
#include "engine/console/typing.h"

namespace {

// What the input line should hold after each key.
struct Model {
    std::u16string input, killring;
    size_t cursor = 0;
    std::vector<std::u16string> lines;

    void Apply(const char* action, unsigned char key)
    {
        const std::string a = action;
        const size_t n = input.size();
        if (a == "type") {
            if (key != 0 && n <= 510) input.insert(cursor++, 1, (char16_t)key);
        } else if (a == "enter") {
            lines.push_back(input + u"\n");
            input.clear();
            cursor = 0;
        } else if (a == "right") {
            if (cursor < n) cursor++;
        } else if (a == "left") {
            if (cursor > 0) cursor--;
        } else if (a == "delete") {
            if (cursor < n) input.erase(cursor, 1);
        } else if (a == "backspace") {
            if (cursor > 0) input.erase(--cursor, 1);
        } else if (a == "kill") {
            if (cursor < n) {
                killring = input.substr(cursor);
                input.resize(cursor);
            }
        } else if (a == "yank") {
            if (killring.size() + n <= 510) {
                input.insert(cursor, killring);
                cursor += killring.size();
            }
        } else if (a == "home") {
            cursor = 0;
        } else if (a == "end") {
            cursor = n;
        }
        // clear, complete, history-*, escape: nothing.
    }
};

// The action on_key_press makes of a byte.
const char* MappedAction(unsigned char key)
{
    switch (key) {
    case 1: return "home";
    case 4: return "delete";
    case 5: return "end";
    case 8: case 127: return "backspace";
    case 9: return "complete";
    case 11: return "kill";
    case 12: return "clear";
    case 13: return "enter";
    case 25: return "yank";
    case 27: return "escape";
    }
    return (key >= 32 && key != 127) ? "type" : nullptr;
}

// The actions this target adds on bytes the key mapping leaves unused.
const char* ExtraAction(unsigned char key)
{
    switch (key) {
    case 0: return "type";
    case 2: return "left";
    case 6: return "right";
    case 14: return "history-next";
    case 16: return "history-prev";
    }
    return nullptr;
}

// The console reports a full line and every kill on standard error; at
// thousands of inputs a second that would bury the fuzzer's own report, so
// the stream the console writes to is pointed at /dev/null. The fuzzer and
// the sanitizers write to the file descriptor, which stays as it is.
FILE* report = nullptr;

size_t Length(const char16_t* text)
{
    size_t n = 0;
    while (n < CONSOLE_LINE_SIZE && text[n]) n++;
    return n;
}

void Expect(bool ok, const char* what, size_t step)
{
    if (ok) return;
    fprintf(report, "console_keys: %s after key %zu\n", what, step);
    abort();
}

// Empties the console as a new run would find it.
void Reset(console_t* c)
{
    for (size_t i = 0; i < vector_size(c->lines); i++) free(*(char16_t**)vector_get(c->lines, i));
    vector_clear(c->lines);
    c->input[0] = 0;
    c->killring[0] = 0;
    c->cursor = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    report = fdopen(dup(2), "w");
    setvbuf(report, nullptr, _IONBF, 0);
    FILE* quiet = fopen("/dev/null", "w");
    if (!report || !quiet) abort();
    stderr = quiet;
    // The fonts need no GL context; without their files the console still
    // edits, it just has no glyphs to draw.
    console = console_new();
    if (!console) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    console_t* c = console;
    Reset(c);
    Model model;
    for (size_t i = 0; i < size; i++) {
        unsigned char key = data[i];
        if (const char* extra = ExtraAction(key)) {
            console_process(c, extra, key);
            model.Apply(extra, key);
        } else {
            on_key_press(key);
            if (const char* action = MappedAction(key)) model.Apply(action, key);
        }
        size_t n = Length(c->input);
        Expect(n < CONSOLE_LINE_SIZE, "input without its terminating zero", i);
        Expect(c->cursor <= n, "cursor past the end of the input", i);
        Expect(Length(c->killring) < CONSOLE_LINE_SIZE, "kill ring without its terminating zero", i);
        Expect(std::u16string_view(c->input, n) == model.input, "input differs from the model", i);
        Expect(c->cursor == model.cursor, "cursor differs from the model", i);
        Expect(std::u16string_view(c->killring) == model.killring, "kill ring differs from the model", i);
        Expect(vector_size(c->lines) == model.lines.size(), "line count differs from the model", i);
    }
    for (size_t i = 0; i < model.lines.size(); i++) {
        Expect(*(char16_t**)vector_get(c->lines, i) == model.lines[i], "a finished line differs from the model",
               size);
    }
    return 0;
}
