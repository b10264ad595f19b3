// The recorded typing stays inside a 640 x 360 window: the show is replayed
// through its real playlist and typing logic, and after every key the
// console is laid out by its real renderer with the production's fonts.
// Every complete line and the input line (with its cursor) must end inside
// the width, and every row, the input's included, above the bottom edge.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/console/console.h"
#include "engine/console/typing.h"
#include "engine/show/playlist.h"
#include "tests/support/glcontext.h"
#include "toolkit/shader.h"
#include "toolkit/texture-font.h"

namespace {

const int W = 640;
const int H = 360;

const float FIRST_START = 15750.0f;  // music time of the first recording's time 0
const float SCENE2_START = 111844.0f;
const float SCENE3_START = 148800.0f;
const float SCENE3_END = 184000.0f;

// Width of a run as the renderer lays it out: each glyph's pen advance in the
// style's font, kerned against the character before it in the same run; the
// newline that ends a complete line takes no room.
float RunWidth(const char16_t* text, texture_font_t* font)
{
    float pen = 0.0f;
    char16_t previous = 0;
    for (const char16_t* p = text; *p; p++) {
        if (*p == u'\n') continue;
        texture_glyph_t* glyph = texture_font_get_glyph(font, *p);
        EXPECT_NE(glyph, nullptr) << "no glyph for " << int(*p);
        if (!glyph) continue;
        if (previous) pen += texture_glyph_get_kerning(glyph, previous);
        pen += glyph->advance_x;
        previous = *p;
    }
    return pen;
}

std::string Narrow(const char16_t* text)
{
    std::string s;
    for (const char16_t* p = text; *p && *p != u'\n'; p++) s += (char)*p;
    return s;
}

struct ConsoleFitTest : ::testing::Test {
    console_t* c = nullptr;
    texture_font_t* faint = nullptr;   // the lines' font
    texture_font_t* normal = nullptr;  // the input's font
    float widest = 0.0f;               // widest run seen, in pixels
    std::string widest_text;
    float rightmost = 0.0f;            // right edge of the rightmost quad drawn
    size_t most_rows = 0;              // most rows seen at once, the input's included
    int checks = 0;

    void SetUp() override
    {
        ASSERT_TRUE(CreateTestGLContext(W, H));
        shader = shader_load("vellumar_shaders/v3f-t2f-c4f.vert", "vellumar_shaders/v3f-t2f-c4f.frag");
        ASSERT_NE(shader, 0u);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glViewport(0, 0, W, H);
        mat4_set_identity(&model);
        mat4_set_identity(&view);
        mat4_set_orthographic(&projection, 0, W, 0, H, -1, 1);
        c = console = console_new();
        ASSERT_NE(c, nullptr);
        faint = c->markup[MARKUP_FAINT].font;
        normal = c->markup[MARKUP_NORMAL].font;
        ASSERT_GT(faint->height, 0.0f) << "the term font did not load";
        ASSERT_GT(normal->height, 0.0f);
        keyindex = keyindex2 = 0;
        current_scene = 0;
        millis = scene_start_millis = 0.0f;
    }

    void TearDown() override
    {
        console_delete(c);
        console = nullptr;
    }

    void Note(float width, const char16_t* text)
    {
        if (width > widest) widest = width, widest_text = Narrow(text);
    }

    // Lays the console out as a frame shows it and checks it against the
    // window. `when` names the moment in failure messages.
    void ExpectInsideWindow(const std::string& when)
    {
        SCOPED_TRACE(when);
        checks++;
        const size_t lines = vector_size(c->lines);
        for (size_t i = 0; i < lines; i++) {
            const char16_t* line = *(char16_t* const*)vector_get(c->lines, i);
            float width = RunWidth(line, faint);
            Note(width, line);
            EXPECT_LE(width, W) << "line " << i << " \"" << Narrow(line) << "\" is " << width << " px wide";
        }
        float input = RunWidth(c->prompt, c->markup[MARKUP_BOLD].font) + RunWidth(c->input, normal);
        Note(input, c->input);
        EXPECT_LE(input, W) << "input \"" << Narrow(c->input) << "\" is " << input << " px wide";

        // Rows: the first baseline one font height below the top, each later
        // one a line step lower; the input's row (after the last line) must
        // keep its descender above the bottom edge.
        const float step = faint->height - faint->linegap;
        const float input_baseline = H - faint->height - lines * step;
        most_rows = std::max(most_rows, lines + 1);
        EXPECT_GE(input_baseline + normal->descender, 0.0f)
            << lines + 1 << " rows of " << step << " px do not fit in " << H << " px";

        // What the renderer really builds: every glyph quad and the cursor
        // bar lie inside the viewport.
        console_render(c);
        const vertex_t* v = (const vertex_t*)c->buffer->vertices->items;
        const size_t count = vector_size(c->buffer->vertices);
        float left = 0, right = 0, bottom = H, top = 0;
        for (size_t k = 0; k < count; k++) {
            left = std::min(left, v[k].x), right = std::max(right, v[k].x);
            bottom = std::min(bottom, v[k].y), top = std::max(top, v[k].y);
        }
        rightmost = std::max(rightmost, right);
        EXPECT_GE(left, 0.0f);
        EXPECT_LE(right, W) << "a quad (glyph or cursor) ends right of the window";
        EXPECT_GE(bottom, 0.0f) << "a quad (glyph or cursor) ends below the window";
        EXPECT_LE(top, H);
    }

    // Sets the clock and runs the show's logic step (playlist, then the
    // scene's logic) until a call types nothing, checking after every key.
    void PlayAt(float ms, int* index, const char* name)
    {
        millis = ms;
        for (;;) {
            demo_playlist();
            int before = *index;
            scene_logic[current_scene](0.0f);
            if (*index == before) return;
            ASSERT_EQ(*index, before + 1);
            ExpectInsideWindow(std::string(name) + " after key " + std::to_string(before) + " at " +
                               std::to_string((int)ms) + " ms of music");
            if (HasFailure()) return;  // one report is enough
        }
    }

    // A figure for whoever writes the recordings, not a requirement: how
    // many characters fit on a complete line and on the input line with its
    // cursor, and how many rows fit, as the renderer lays them out. Leaves
    // the console's input changed.
    void PrintCapacity()
    {
        const char16_t letters[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#~/.-_";
        float advance = 0.0f;
        for (const char16_t* p = letters; *p; p++)
            advance = std::max(advance, texture_font_get_glyph(faint, *p)->advance_x);
        int per_input = 0;
        for (size_t n = 0; n + 1 < CONSOLE_LINE_SIZE; n++) {
            c->input[n] = u'M';
            c->input[n + 1] = 0;
            c->cursor = n + 1;
            console_render(c);
            const vertex_t* v = (const vertex_t*)c->buffer->vertices->items;
            float right = 0;
            for (size_t k = 0; k < vector_size(c->buffer->vertices); k++) right = std::max(right, v[k].x);
            if (right > W) break;
            per_input = (int)n + 1;
        }
        const float step = faint->height - faint->linegap;
        int rows = 0;
        while (H - faint->height - rows * step + faint->descender >= 0.0f) rows++;
        printf("term font: advance %.3f px, height %.0f, line step %.0f (ascender %.0f, descender %.0f)\n", advance,
               faint->height, step, faint->ascender, faint->descender);
        printf("capacity at %d x %d: %d characters per complete line, %d on the input line with its cursor, %d rows\n",
               W, H, (int)(W / advance), per_input, rows);
    }
};

TEST_F(ConsoleFitTest, BothRecordingsStayInsideTheWindowAfterEveryKey)
{
    // Scene 1: the first recording, from 15.75 s of music to its end.
    PlayAt(0.0f, &keyindex, "first");
    ASSERT_EQ(current_scene, 1);
    for (int i = 0; i < 418 && !HasFailure(); i++) PlayAt(FIRST_START + keymillis[i], &keyindex, "first");
    ASSERT_EQ(keyindex, 418);
    ExpectInsideWindow("end of scene 1");

    // Scene 2 empties the lines; scene 3 types the second recording over the
    // video until the scene ends and cuts it.
    PlayAt(SCENE2_START, &keyindex2, "second");
    PlayAt(SCENE3_START, &keyindex2, "second");
    ASSERT_EQ(current_scene, 3);
    ASSERT_EQ(vector_size(c->lines), 0u);
    for (int i = 0; i < 209 && !HasFailure(); i++) {
        float due = SCENE3_START + keymillis2[i];
        if (due >= SCENE3_END) break;
        PlayAt(due, &keyindex2, "second");
    }
    PlayAt(SCENE3_END - 1.0f, &keyindex2, "second");
    EXPECT_EQ(keyindex2, 207);
    ExpectInsideWindow("end of scene 3");

    // The keys the scene end cuts off would fit as well.
    for (; keyindex2 < 209; keyindex2++) {
        on_key_press(keyrec2[keyindex2]);
        ExpectInsideWindow("second, key " + std::to_string(keyindex2) + " (never typed in the show)");
    }

    printf("checked %d layouts; at most %zu rows; widest run %.2f px of %d: \"%s\"; rightmost quad edge %.0f\n",
           checks, most_rows, widest, W, widest_text.c_str(), rightmost);
    PrintCapacity();
}

}  // namespace
