// The console record: its styles and fonts, printing into the line list, and
// the editing actions on the input line with their messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/console/console.h"
#include "toolkit/texture-font.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The list stores pointers to strings, and vector_get returns the address of the slot, hence the
// extra dereference. The result is a copy that ends at the line's terminating zero.
std::u16string Lines(const console_t* c, size_t i)
{
    return *(char16_t* const*)vector_get(c->lines, i);
}

// Because the lines are copied, a result can be kept and compared with the console's state after
// later calls.
std::vector<std::u16string> AllLines(const console_t* c)
{
    std::vector<std::u16string> lines;
    for (size_t i = 0; i < vector_size(c->lines); i++) lines.push_back(Lines(c, i));
    return lines;
}

// Each test gets its own console in `c`. The tables further down make a separate one per case, so
// that no text or kill ring carries over from the case before.
struct ConsoleTest : ::testing::Test {
    console_t* c = nullptr;
    void SetUp() override
    {
        c = console_new();
        ASSERT_NE(c, nullptr);
    }
    void TearDown() override { console_delete(c); }
    void Type(const char* text)
    {
        // The cast keeps bytes above 127 from turning negative where char is signed.
        for (const char* p = text; *p; p++) console_process(c, "type", (unsigned char)*p);
    }
};

TEST_F(ConsoleTest, NewConsoleIsEmptyWithEightStylesOnFourFonts)
{
    EXPECT_EQ(vector_size(c->lines), 0u);
    EXPECT_EQ(std::u16string(c->prompt), u"");
    EXPECT_EQ(c->input[0], 0);
    EXPECT_EQ(c->killring[0], 0);
    EXPECT_EQ(c->cursor, 0u);
    EXPECT_EQ(vertex_buffer_size(c->buffer), 0u);
    for (console_callback_t handler : c->handlers) EXPECT_EQ(handler, nullptr);
    // The atlas is a global that exists once a console has been made; the styles' fonts all draw
    // from it.
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->width, 512u);
    EXPECT_EQ(atlas->height, 512u);
    EXPECT_EQ(atlas->depth, 1u);

    // `file` and `size` describe the font that was really loaded, not the family and size recorded
    // in the style, which are checked separately below.
    struct Style { int index; float r, g, b, a; int bold, italic; const char* file; float size; };
    const Style styles[] = {
        {MARKUP_NORMAL, 0.35f, 0.55f, 0.35f, 0.7f, 0, 0, "vellumar_fonts/term.ttf", 40},
        {MARKUP_ERROR, 1, 0, 0, 0.7f, 0, 0, "vellumar_fonts/term.ttf", 40},
        {MARKUP_WARNING, 1, 0.5f, 0.5f, 0.7f, 0, 0, "vellumar_fonts/term.ttf", 40},
        {MARKUP_OUTPUT, 0, 0, 1, 0.7f, 0, 0, "vellumar_fonts/term.ttf", 40},
        {MARKUP_BOLD, 0.35f, 0.55f, 0.35f, 0.7f, 1, 0, "vellumar_fonts/VeraMoBd.ttf", 23},
        {MARKUP_ITALIC, 0.35f, 0.55f, 0.35f, 0.7f, 0, 1, "vellumar_fonts/VeraMoIt.ttf", 23},
        {MARKUP_BOLD_ITALIC, 0.35f, 0.55f, 0.35f, 0.7f, 1, 1, "vellumar_fonts/VeraMoBI.ttf", 13},
        {MARKUP_FAINT, 0.25f, 0.45f, 0.25f, 0.7f, 0, 0, "vellumar_fonts/term.ttf", 40},
    };
    for (const Style& s : styles) {
        SCOPED_TRACE(s.index);
        const markup_t& m = c->markup[s.index];
        EXPECT_FLOAT_EQ(m.foreground_color.r, s.r);
        EXPECT_FLOAT_EQ(m.foreground_color.g, s.g);
        EXPECT_FLOAT_EQ(m.foreground_color.b, s.b);
        EXPECT_FLOAT_EQ(m.foreground_color.a, s.a);
        EXPECT_EQ(m.bold, s.bold);
        EXPECT_EQ(m.italic, s.italic);
        // Family and size are the same in every style, whatever font it points to: the normal
        // style records 23 while its font is term.ttf at 40. Neither value can be worked out from
        // the other.
        EXPECT_STREQ(m.family, "vellumar_fonts/VeraMono.ttf");
        EXPECT_FLOAT_EQ(m.size, 23.0f);
        EXPECT_FLOAT_EQ(m.gamma, 1.0f);
        ASSERT_NE(m.font, nullptr);
        EXPECT_STREQ(m.font->filename, s.file);
        EXPECT_FLOAT_EQ(m.font->size, s.size);
        EXPECT_EQ(m.font->atlas, atlas);
    }
    // Styles without a font of their own share the normal style's.
    EXPECT_EQ(c->markup[MARKUP_FAINT].font, c->markup[MARKUP_NORMAL].font);
    EXPECT_EQ(c->markup[MARKUP_ERROR].font, c->markup[MARKUP_NORMAL].font);
    // The fonts were made term, bold, italic, bold-italic: their solid glyphs
    // sit in the first four 5 x 5 regions, one texel inside each.
    const int first_x[] = {1, 6, 11, 16};
    // Listed in the order the fonts were made, to match `first_x`. Making them in another order
    // would move the regions and break the texture coordinates below.
    const int font_styles[] = {MARKUP_NORMAL, MARKUP_BOLD, MARKUP_ITALIC, MARKUP_BOLD_ITALIC};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        texture_font_t* font = c->markup[font_styles[i]].font;
        // Every file is there, so every font has its metrics.
        EXPECT_GT(font->height, 0.0f);
        // Stops the test here if there are no glyphs, since the next line reads element 0. The
        // solid glyph is expected to be the first in each font.
        ASSERT_FALSE(vector_empty(font->glyphs));
        const texture_glyph_t* solid = *(texture_glyph_t* const*)vector_get(font->glyphs, 0);
        // One texel of the region is sampled. For the bold font, whose region starts at x = 6, s0
        // is 8/512 and s1 is 9/512.
        EXPECT_FLOAT_EQ(solid->s0, (first_x[i] + 2) / 512.0f);
        EXPECT_FLOAT_EQ(solid->t0, 3 / 512.0f);
        EXPECT_FLOAT_EQ(solid->s1, (first_x[i] + 3) / 512.0f);
    }
}

TEST_F(ConsoleTest, PrintingAppendsToTheOpenLineAndEveryNewlineCompletesOne)
{
    // Stored lines keep their newline, and a last line without one is still open. In the first
    // case "x" opens a line, "y\n" joins and completes it, and "z" opens the next.
    struct Case { std::vector<std::u16string> prints; std::vector<std::u16string> lines; };
    const Case cases[] = {
        {{u"x", u"y\n", u"z"}, {u"xy\n", u"z"}},
        {{u"a\n\nb"}, {u"a\n", u"\n", u"b"}},
        {{u""}, {u""}},
        {{u"\n"}, {u"\n"}},
        {{u"one\n", u"two\n"}, {u"one\n", u"two\n"}},
        {{u"a\n", u""}, {u"a\n", u""}},            // an empty print after a complete line opens one
        {{u"a", u"", u"b\nc\n"}, {u"ab\n", u"c\n"}},
        {{u"\xE4\x2603\n"}, {u"\xE4\x2603\n"}},   // any 16-bit characters
    };
    for (const Case& k : cases) {
        console_t* p = console_new();
        for (const std::u16string& text : k.prints) console_print(p, text.c_str());
        EXPECT_EQ(AllLines(p), k.lines) << "first print: " << k.prints.size();
        console_delete(p);
    }
}

// One editing step: an action, or "type" with every byte of `text`.
struct Step { const char* action; const char* text = ""; };

TEST_F(ConsoleTest, EditingActions)
{
    // `input`, `cursor`, `lines` and `killring` are the state after the last step; `message` is
    // everything the steps together wrote to standard error.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::u16string input;
        size_t cursor;
        std::vector<std::u16string> lines;
        std::u16string killring;
        std::string message;  // on standard error
    };
    // In "yank twice", left puts the cursor at 1 in "ab" and kill moves "b" to the kill ring. Two
    // yanks then insert it twice, giving "abb" with the cursor at 3, so a yank does not use up the
    // ring. A kill at the end of the line changes nothing and prints nothing.
    const Case cases[] = {
        {"type then enter", {{"type", "abc"}, {"enter"}}, u"", 0, {u"abc\n"}, u"", ""},
        {"each enter adds one line", {{"type", "ab"}, {"enter"}, {"enter"}, {"type", "c"}, {"enter"}},
         u"", 0, {u"ab\n", u"\n", u"c\n"}, u"", ""},
        {"backspace at 0", {{"backspace"}}, u"", 0, {}, u"", ""},
        {"left at 0", {{"type", "ab"}, {"home"}, {"left"}}, u"ab", 0, {}, u"", ""},
        {"right at the end", {{"type", "ab"}, {"right"}}, u"ab", 2, {}, u"", ""},
        {"delete at the end", {{"type", "ab"}, {"delete"}}, u"ab", 2, {}, u"", ""},
        {"kill at the end", {{"type", "ab"}, {"kill"}}, u"ab", 2, {}, u"", ""},
        {"backspace in the middle", {{"type", "abc"}, {"left"}, {"backspace"}}, u"ac", 1, {}, u"", ""},
        {"delete at the cursor", {{"type", "abc"}, {"home"}, {"delete"}}, u"bc", 0, {}, u"", ""},
        {"home then type inserts at the start", {{"type", "abc"}, {"home"}, {"type", "x"}}, u"xabc", 1, {}, u"",
         ""},
        {"end", {{"type", "abc"}, {"home"}, {"right"}, {"end"}}, u"abc", 3, {}, u"", ""},
        {"kill in the middle", {{"type", "abcd"}, {"home"}, {"right"}, {"kill"}}, u"a", 1, {}, u"bcd",
         "Kill ring: bcd\n"},
        {"kill then yank restores", {{"type", "abcd"}, {"left"}, {"left"}, {"kill"}, {"yank"}}, u"abcd", 4, {},
         u"cd", "Kill ring: cd\n"},
        {"yank twice", {{"type", "ab"}, {"left"}, {"kill"}, {"yank"}, {"yank"}}, u"abb", 3, {}, u"b",
         "Kill ring: b\n"},
        {"yank with an empty kill ring", {{"type", "ab"}, {"yank"}}, u"ab", 2, {}, u"", ""},
        {"actions that do nothing", {{"type", "ab"}, {"clear"}, {"escape"}, {"history-prev"}, {"history-next"},
                                     {"complete"}, {"no-such-action"}},
         u"ab", 2, {}, u"", ""},
        // Characters the C locale cannot write show as '?', the line stays whole.
        {"kill ring with a non-ASCII character", {{"type", "x\xE4y"}, {"home"}, {"kill"}}, u"", 0, {},
         u"x\xE4y", "Kill ring: x?y\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        console_t* p = console_new();
        // Starts after the console is made, so only output from the steps is compared.
        CaptureStderr();
        for (const Step& step : k.steps) {
            // Converted to std::string because comparing two char pointers would compare
            // addresses, not text.
            if (std::string(step.action) == "type") {
                for (const char* t = step.text; *t; t++) console_process(p, "type", (unsigned char)*t);
            } else {
                console_process(p, step.action, 0);
            }
        }
        // The capture has to be taken back in every case: GoogleTest allows one at a time, and the
        // next case starts its own.
        EXPECT_EQ(GetCapturedStderr(), k.message);
        EXPECT_EQ(std::u16string(p->input), k.input);
        EXPECT_EQ(p->cursor, k.cursor);
        EXPECT_EQ(AllLines(p), k.lines);
        EXPECT_EQ(std::u16string(p->killring), k.killring);
        console_delete(p);
    }
}

TEST_F(ConsoleTest, TypedBytesAreLatin1Characters)
{
    // Each byte becomes the 16-bit character of the same value, with no UTF-8 decoding: 0xE4 is
    // U+00E4.
    console_process(c, "type", 0xE4);
    console_process(c, "type", 0xFF);
    EXPECT_EQ(std::u16string(c->input), u"\u00E4\u00FF");
    // A zero would cut the line at the cursor; it is not inserted.
    console_process(c, "home", 0);
    // The cursor is at the start, so an inserted zero would make the whole input read as empty and
    // the next check would fail.
    console_process(c, "type", 0);
    EXPECT_EQ(std::u16string(c->input), u"\u00E4\u00FF");
}

TEST_F(ConsoleTest, FullInputRejectsTypeAndLongYankIsRefused)
{
    // Typing can fill the line to 511 characters, so this leaves room for exactly one more.
    std::string full(510, 'a');
    Type(full.c_str());
    CaptureStderr();
    console_process(c, "type", 'b');  // 510 -> 511 still fits
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(c->cursor, 511u);

    CaptureStderr();
    console_process(c, "home", 0);
    // Typed at the start so that a rejected character can't pass unnoticed: had it gone in, the
    // text would begin with 'c' and the cursor would be at 1.
    console_process(c, "type", 'c');
    EXPECT_EQ(GetCapturedStderr(), "Input buffer is full\n");
    std::u16string expected(510, u'a');
    expected += u'b';
    EXPECT_EQ(std::u16string(c->input), expected);
    EXPECT_EQ(c->cursor, 0u);

    // A yank may fill the line to 510 characters, not beyond.
    console_process(c, "enter", 0);
    // These ten characters are killed only to load the kill ring with a known length. The kill
    // leaves the input empty, ready for the 500 that follow.
    Type("0123456789");
    console_process(c, "home", 0);
    CaptureStderr();
    console_process(c, "kill", 0);  // kill ring: 10 characters
    EXPECT_EQ(GetCapturedStderr(), "Kill ring: 0123456789\n");
    std::string most(500, 'z');
    Type(most.c_str());
    console_process(c, "yank", 0);  // 500 + 10 = 510: allowed
    EXPECT_EQ(std::u16string(c->input).size(), 510u);
    EXPECT_EQ(c->cursor, 510u);
    console_process(c, "type", 'q');
    // A yank that does not fit is refused as a whole rather than cut to the room left. Its limit
    // is also one lower than for typing, which has just reached 511.
    console_process(c, "yank", 0);  // 511 + 10: refused, silently
    EXPECT_EQ(std::u16string(c->input).size(), 511u);
    EXPECT_EQ(c->cursor, 511u);
}

// Callbacks are plain function pointers without a user argument, so what they see has to be kept
// in globals.
console_t* g_seen_console;
std::u16string g_seen_input;
int g_calls[4];

// One function per signal, so the counter that goes up shows which connected slot was called.
template <int Signal>
void Record(console_t* console, const char16_t* input)
{
    g_calls[Signal]++;
    g_seen_console = console;
    // Copied during the call, because enter empties the input buffer afterwards.
    g_seen_input = input;
}

TEST_F(ConsoleTest, ConnectedCallbacksAreCalledWithTheInput)
{
    // Globals outlive a test, so the counts must be cleared for the test to hold when it is run
    // repeatedly.
    for (int& n : g_calls) n = 0;
    console_connect(c, "activate", Record<__SIGNAL_ACTIVATE__>);
    console_connect(c, "complete", Record<__SIGNAL_COMPLETE__>);
    console_connect(c, "history-next", Record<__SIGNAL_HISTORY_NEXT__>);
    console_connect(c, "history-prev", Record<__SIGNAL_HISTORY_PREV__>);
    // If case were ignored, this would replace the "activate" handler, and enter would then raise
    // the wrong counter below.
    console_connect(c, "Activate", Record<__SIGNAL_COMPLETE__>);  // names are exact: ignored
    for (int i = 0; i < 4; i++) EXPECT_NE(c->handlers[i], nullptr);

    Type("ls");
    console_process(c, "complete", 0);
    console_process(c, "history-prev", 0);
    console_process(c, "history-prev", 0);
    console_process(c, "history-next", 0);
    EXPECT_EQ(g_calls[__SIGNAL_COMPLETE__], 1);
    EXPECT_EQ(g_calls[__SIGNAL_HISTORY_PREV__], 2);
    EXPECT_EQ(g_calls[__SIGNAL_HISTORY_NEXT__], 1);
    // Completion and history actions reach only their own handlers, and none of them submits or
    // changes the input "ls".
    EXPECT_EQ(g_calls[__SIGNAL_ACTIVATE__], 0);
    EXPECT_EQ(g_seen_console, c);
    EXPECT_EQ(g_seen_input, u"ls");

    // "activate" sees the input before enter prints and empties it.
    g_seen_input.clear();
    console_process(c, "enter", 0);
    EXPECT_EQ(g_calls[__SIGNAL_ACTIVATE__], 1);
    EXPECT_EQ(g_seen_input, u"ls");
    // A connected callback does not replace the default action: the line is still printed.
    EXPECT_EQ(AllLines(c), std::vector<std::u16string>{u"ls\n"});
}

TEST_F(ConsoleTest, NoConsoleChangesNothing)
{
    // A null console is no console: the real one (also the global) keeps
    // its lines, input, callbacks and quads, the globals stay, nothing is
    // printed and no GL call is made (there is no context here).
    console_print(c, u"line\nopen");
    Type("ab");
    // With the global pointing at the real console, a function that fell back to it when given
    // null would change `c` and be noticed below.
    console = c;
    const std::vector<std::u16string> lines = AllLines(c);
    texture_atlas_t* shared = atlas;
    // Both streams are captured, since the claim is that nothing is printed on either.
    CaptureStderr();
    testing::internal::CaptureStdout();
    console_print(nullptr, u"x\n");
    console_process(nullptr, "type", 'x');
    console_process(nullptr, "kill", 0);
    console_connect(nullptr, "activate", [](console_t*, const char16_t*) {});
    // The markup is a real one, so the null console is the only unusual argument.
    console_add_glyph(nullptr, u'x', 0, &c->markup[MARKUP_NORMAL]);
    console_render(nullptr);
    console_delete(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(console, c);
    // Deleting a null console must not release the atlas that the living one still uses.
    EXPECT_EQ(atlas, shared);
    EXPECT_EQ(AllLines(c), lines);
    EXPECT_EQ(std::u16string(c->input), u"ab");
    EXPECT_EQ(c->cursor, 2u);
    EXPECT_EQ(c->killring[0], 0);
    for (console_callback_t handler : c->handlers) EXPECT_EQ(handler, nullptr);
    EXPECT_EQ(vertex_buffer_size(c->buffer), 0u);
    // Cleared before TearDown deletes `c`; otherwise the global would be left pointing at freed
    // memory for later tests.
    console = nullptr;
}

}  // namespace
