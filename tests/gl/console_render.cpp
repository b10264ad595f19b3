// Drawing the console in a real GL context: one quad per character laid out
// from the top of the viewport, kerning only within a run, the cursor bar,
// the GL state left behind, and the pixels that reach a read-back image.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/console/console.h"
#include "tests/support/glcontext.h"
#include "toolkit/shader.h"
#include "toolkit/texture-font.h"

namespace {

const int W = 640;
const int H = 600;

struct Quad {
    int x0, top, x1, bottom;
    float s0, t0, s1, t1;
    float r, g, b, a;
};

Quad QuadOf(const console_t* c, size_t item)
{
    const ivec4* items = (const ivec4*)c->buffer->items->items;
    const vertex_t* v = (const vertex_t*)c->buffer->vertices->items + items[item].vstart;
    EXPECT_EQ(items[item].vcount, 4);
    EXPECT_EQ(items[item].icount, 6);
    return {(int)v[0].x, (int)v[0].y, (int)v[2].x, (int)v[2].y, v[0].s, v[0].t, v[2].s, v[2].t,
            v[0].r, v[0].g, v[0].b, v[0].a};
}

texture_glyph_t* Glyph(texture_font_t* font, char16_t c)
{
    return texture_font_get_glyph(font, c);
}

struct ConsoleRenderTest : ::testing::Test {
    static GLuint fbo, color;
    console_t* c = nullptr;
    texture_font_t* font = nullptr;  // the term font of the faint and normal styles

    static void SetUpTestSuite()
    {
        if (!CreateTestGLContext()) return;
        shader = shader_load("vellumar_shaders/v3f-t2f-c4f.vert", "vellumar_shaders/v3f-t2f-c4f.frag");
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffersEXT(1, &fbo);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, color, 0);
    }

    void SetUp() override
    {
        ASSERT_TRUE(CreateTestGLContext());
        ASSERT_NE(shader, 0u);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        ASSERT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), (GLenum)GL_FRAMEBUFFER_COMPLETE_EXT);
        glViewport(0, 0, W, H);
        // As the post pass sets them: pixels, origin at the bottom left.
        mat4_set_identity(&model);
        mat4_set_identity(&view);
        mat4_set_identity(&projection);
        mat4_set_orthographic(&projection, 0, W, 0, H, -1, 1);
        c = console = console_new();
        ASSERT_NE(c, nullptr);
        font = c->markup[MARKUP_NORMAL].font;
        ASSERT_GT(font->height, 0.0f) << "the term font did not load";
    }

    void TearDown() override
    {
        console_delete(c);
        console = nullptr;
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }

    void Type(const char* text)
    {
        for (const char* p = text; *p; p++) console_process(c, "type", (unsigned char)*p);
    }
    float Baseline(int line) const { return H - font->height - line * (font->height - font->linegap); }
};
GLuint ConsoleRenderTest::fbo = 0;
GLuint ConsoleRenderTest::color = 0;

void ExpectGlyphAt(const Quad& q, const texture_glyph_t* g, float pen_x, float pen_y, const vec4& color)
{
    EXPECT_EQ(q.x0, (int)(pen_x + g->offset_x));
    EXPECT_EQ(q.top, (int)(pen_y + g->offset_y));
    EXPECT_EQ(q.x1, q.x0 + (int)g->width);
    EXPECT_EQ(q.bottom, q.top - (int)g->height);
    EXPECT_FLOAT_EQ(q.s0, g->s0);
    EXPECT_FLOAT_EQ(q.t0, g->t0);
    EXPECT_FLOAT_EQ(q.s1, g->s1);
    EXPECT_FLOAT_EQ(q.t1, g->t1);
    EXPECT_FLOAT_EQ(q.g, color.g);
    EXPECT_FLOAT_EQ(q.a, color.a);
}

TEST_F(ConsoleRenderTest, LinesHangFromTheTopWithTheInputAndCursorAfterThem)
{
    console_print(c, u"ab\n\nxyz\n");  // an empty line still takes its place
    Type("hi");
    console_render(c);

    // a b | (newline: nothing) | x y z | h i | cursor
    ASSERT_EQ(vertex_buffer_size(c->buffer), 8u);
    const vec4 faint = c->markup[MARKUP_FAINT].foreground_color;
    const vec4 normal = c->markup[MARKUP_NORMAL].foreground_color;

    // First baseline one font height below the top, then a line step each.
    EXPECT_FLOAT_EQ(Baseline(0), H - font->height);
    texture_glyph_t* a = Glyph(font, u'a');
    texture_glyph_t* b = Glyph(font, u'b');
    ExpectGlyphAt(QuadOf(c, 0), a, 0, Baseline(0), faint);
    ExpectGlyphAt(QuadOf(c, 1), b, a->advance_x + texture_glyph_get_kerning(b, u'a'), Baseline(0), faint);
    ExpectGlyphAt(QuadOf(c, 2), Glyph(font, u'x'), 0, Baseline(2), faint);

    texture_glyph_t* h = Glyph(font, u'h');
    texture_glyph_t* i = Glyph(font, u'i');
    ExpectGlyphAt(QuadOf(c, 5), h, 0, Baseline(3), normal);
    float after_input = h->advance_x + texture_glyph_get_kerning(i, u'h') + i->advance_x;
    ExpectGlyphAt(QuadOf(c, 6), i, after_input - i->advance_x, Baseline(3), normal);

    // The cursor: a bar two pixels wide just right of the last character,
    // from the descender up one line step, of solid texels.
    Quad bar = QuadOf(c, 7);
    EXPECT_EQ(bar.x0, (int)after_input + 1);
    EXPECT_EQ(bar.x1, bar.x0 + 2);
    EXPECT_EQ(bar.bottom, (int)Baseline(3) + (int)font->descender);
    EXPECT_EQ(bar.top, bar.bottom + (int)(font->height - font->linegap));
    texture_glyph_t* solid = texture_font_get_glyph(font, (wchar_t)-1);
    EXPECT_FLOAT_EQ(bar.s0, solid->s0);
    EXPECT_FLOAT_EQ(bar.t1, solid->t1);
    EXPECT_FLOAT_EQ(bar.g, normal.g);

    // With the cursor at the start it sits at the left edge.
    console_process(c, "home", 0);
    console_render(c);
    EXPECT_EQ(QuadOf(c, 7).x0, 1);
    console_process(c, "right", 0);
    console_render(c);
    EXPECT_EQ(QuadOf(c, 7).x0, (int)h->advance_x + 1);
}

TEST_F(ConsoleRenderTest, EmptyConsoleDrawsOnlyTheCursorOnTheFirstLine)
{
    console_render(c);
    ASSERT_EQ(vertex_buffer_size(c->buffer), 1u);
    Quad bar = QuadOf(c, 0);
    EXPECT_EQ(bar.x0, 1);
    EXPECT_EQ(bar.bottom, (int)(H - font->height) + (int)font->descender);
    // Rebuilt, not accumulated, frame after frame.
    console_render(c);
    EXPECT_EQ(vertex_buffer_size(c->buffer), 1u);
}

// Before any key the only glyphs are the solid ones, made without an atlas
// upload; the cursor must still be drawn from the atlas, not from whatever
// texture 0 holds. Texture 0 gets a transparent texel here, so a cursor
// sampling it would leave no trace.
TEST_F(ConsoleRenderTest, CursorIsDrawnFromTheAtlasBeforeAnyKey)
{
    const unsigned char transparent = 0;
    glBindTexture(GL_TEXTURE_2D, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 1, 1, 0, GL_ALPHA, GL_UNSIGNED_BYTE, &transparent);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    console_render(c);
    glFinish();
    ASSERT_EQ(vertex_buffer_size(c->buffer), 1u);
    EXPECT_NE(atlas->id, 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, atlas->id);

    // Every pixel inside the bar is lit green.
    Quad bar = QuadOf(c, 0);
    const int w = bar.x1 - bar.x0, h = bar.top - bar.bottom;
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    std::vector<unsigned char> pixels(w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(bar.x0, bar.bottom, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int lit = 0;
    for (int i = 0; i < w * h; i++) lit += pixels[i * 4 + 1] > 40 && pixels[i * 4 + 1] > pixels[i * 4];
    EXPECT_EQ(lit, w * h);

    // Texture 0 back as it was: no image, the default filter.
    glBindTexture(GL_TEXTURE_2D, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, 0, 0, 0, GL_ALPHA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
}

TEST_F(ConsoleRenderTest, KerningOnlyBetweenNeighboursOfOneRun)
{
    console_print(c, u"ab\na\nb\n");
    free(c->prompt);
    c->prompt = (char16_t*)calloc(2, sizeof(char16_t));
    c->prompt[0] = u'a';
    Type("b");
    console_render(c);  // every glyph is loaded now; kerning lists stay as they are
    std::vector<Quad> before;
    for (size_t k = 0; k < vertex_buffer_size(c->buffer); k++) before.push_back(QuadOf(c, k));

    // Give 'b' after 'a' a kerning of 7 pixels in the normal (term) font and
    // in the prompt's bold font.
    kerning_t pair = {u'a', 7.0f};
    vector_push_back(Glyph(font, u'b')->kerning, &pair);
    vector_push_back(Glyph(c->markup[MARKUP_BOLD].font, u'b')->kerning, &pair);
    console_render(c);

    // Items: a b | a | b | prompt a | input b | cursor.
    ASSERT_EQ(vertex_buffer_size(c->buffer), 7u);
    EXPECT_EQ(QuadOf(c, 1).x0, before[1].x0 + 7);  // "ab" on one line
    EXPECT_EQ(QuadOf(c, 3).x0, before[3].x0);      // 'b' on the line after "a"
    EXPECT_EQ(QuadOf(c, 5).x0, before[5].x0);      // input 'b' after prompt 'a'
}

TEST_F(ConsoleRenderTest, CharacterWithoutGlyphIsSkipped)
{
    texture_font_t* term = font;
    testing::internal::CaptureStderr();
    texture_font_t* missing = texture_font_new(atlas, "vellumar_fonts/no-such-face.ttf", 40);
    c->markup[MARKUP_NORMAL].font = missing;
    Type("ab");
    console_render(c);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("FT_Error"), std::string::npos);
    // No quad for either letter, the pen stays put: only the cursor, at 0.
    ASSERT_EQ(vertex_buffer_size(c->buffer), 1u);
    EXPECT_EQ(QuadOf(c, 0).x0, 1);
    c->markup[MARKUP_NORMAL].font = term;
    texture_font_delete(missing);
}

TEST_F(ConsoleRenderTest, LeavesItsGLStateSet)
{
    // The opposite of everything it must leave, with another unit active as
    // the video pass leaves one: texturing goes on for unit 0, the unit the
    // console draws with, and the other unit is left as it was.
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glActiveTexture(GL_TEXTURE2);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glUseProgram(0);
    console_print(c, u"state\n");
    console_render(c);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint value = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ((GLuint)value, atlas->id);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ((GLuint)value, shader);
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE2);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(ConsoleRenderTest, TextReachesThePixelsOfItsBandOnly)
{
    // The scene image: a dark, warm, even background.
    glDisable(GL_BLEND);
    glClearColor(0.10f, 0.08f, 0.06f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<unsigned char> background(4);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, background.data());

    console_print(c, u"HELLO ####\n");
    Type("WWWW");
    console_render(c);
    glFinish();
    std::vector<unsigned char> image(W * H * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, image.data());

    auto changed = [&](int x, int y) {
        const unsigned char* p = &image[(y * W + x) * 4];
        return std::memcmp(p, background.data(), 3) != 0;
    };
    auto green = [&](int x, int y) {
        const unsigned char* p = &image[(y * W + x) * 4];
        return p[1] > background[1] + 20 && p[1] > p[0] && p[1] > p[2];
    };
    // Each line's band runs from its descender to its ascender.
    struct Band { int line; int chars; };
    for (Band band : {Band{0, 10}, Band{1, 4}}) {
        SCOPED_TRACE(band.line);
        int low = (int)(Baseline(band.line) + font->descender);
        int high = (int)(Baseline(band.line) + font->ascender);
        int right = (int)(band.chars * Glyph(font, u'W')->advance_x);
        int lit = 0;
        for (int y = low; y < high; y++) {
            for (int x = 0; x < right; x++) lit += green(x, y);
        }
        EXPECT_GT(lit, 40 * band.chars) << "too few green text pixels";
    }
    // Nothing above the first band, below the input band, or right of the text.
    int top = (int)(Baseline(0) + font->ascender) + 1;
    int bottom = (int)(Baseline(1) + font->descender) - 1;
    int right = (int)(11 * Glyph(font, u'W')->advance_x);
    int stray = 0;
    for (int y = 0; y < H; y++) {
        for (int x = 0; x < W; x++) {
            bool outside = y > top || y < bottom || x > right;
            if (outside && changed(x, y)) stray++;
        }
    }
    EXPECT_EQ(stray, 0);
}

}  // namespace
