// Drawing the console: one textured quad per character, all in one vertex
// buffer rebuilt every frame and drawn with a single call.
#include <GL/glew.h>

#include "engine/console/console.h"
#include "toolkit/texture-font.h"

mat4 model;
mat4 view;
mat4 projection;

// Two triangles per quad, relative to the quad's first vertex.
static const GLuint QUAD_INDICES[6] = {0, 1, 2, 0, 2, 3};

// Width of the cursor bar in pixels: wide enough to stay visible through the
// post pass's tape effect, thin enough not to hide the character beside it.
static const int CURSOR_WIDTH = 2;

// A quad from (x0, top) to (x1, bottom), textured from (s0, t0) to (s1, t1).
static void AddQuad(console_t* self, int x0, int top, int x1, int bottom, const texture_glyph_t* glyph,
                    const vec4& color)
{
    const vertex_t vertices[4] = {
        {(float)x0, (float)top, 0.0f, glyph->s0, glyph->t0, color.r, color.g, color.b, color.a},
        {(float)x0, (float)bottom, 0.0f, glyph->s0, glyph->t1, color.r, color.g, color.b, color.a},
        {(float)x1, (float)bottom, 0.0f, glyph->s1, glyph->t1, color.r, color.g, color.b, color.a},
        {(float)x1, (float)top, 0.0f, glyph->s1, glyph->t0, color.r, color.g, color.b, color.a},
    };
    vertex_buffer_push_back(self->buffer, vertices, 4, QUAD_INDICES, 6);
}

void console_add_glyph(console_t* self, char16_t current, char16_t previous, markup_t* style)
{
    if (!self || !style || !style->font) return;
    const texture_glyph_t* glyph = texture_font_get_glyph(style->font, current);
    if (!glyph) return;  // already reported by the font; the character is skipped
    if (previous) self->pen.x += texture_glyph_get_kerning(glyph, previous);

    int x0 = (int)(self->pen.x + glyph->offset_x);
    int y0 = (int)(self->pen.y + glyph->offset_y);
    int x1 = x0 + (int)glyph->width;
    int y1 = y0 - (int)glyph->height;
    AddQuad(self, x0, y0, x1, y1, glyph, style->foreground_color);

    self->pen.x += glyph->advance_x;
    self->pen.y += glyph->advance_y;
}

// Draws a run of characters from the pen, kerning each against the one
// before it in the run only. A newline (the end of a complete line) draws
// nothing. Stores the pen x after each of the first `track` characters in
// *tracked, if given: the input uses it to find the cursor's place.
static void AddRun(console_t* self, const char16_t* text, markup_t* style, size_t track = 0,
                   float* tracked = nullptr)
{
    char16_t previous = 0;
    for (size_t i = 0; text[i]; i++) {
        if (text[i] != u'\n') {
            console_add_glyph(self, text[i], previous, style);
            previous = text[i];
        }
        if (tracked && i < track) *tracked = self->pen.x;
    }
}

// A bar at the input's cursor, on the input line's baseline, as tall as a
// line of the normal font, drawn with that font's solid glyph.
static void AddCursor(console_t* self, float pen_x, float pen_y)
{
    markup_t* style = &self->markup[MARKUP_NORMAL];
    texture_font_t* font = style->font;
    if (!font) return;
    const texture_glyph_t* solid = texture_font_get_glyph(font, (wchar_t)-1);
    if (!solid) return;
    int x = (int)pen_x;
    int bottom = (int)pen_y + (int)font->descender;
    int top = bottom + (int)(font->height - font->linegap);
    AddQuad(self, x + 1, top, x + 1 + CURSOR_WIDTH, bottom, solid, style->foreground_color);
}

static void SetMatrix(GLuint program, const char* name, const mat4& matrix)
{
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, matrix.data);
}

void console_render(console_t* self)
{
    if (!self) return;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    self->pen.x = 0.0f;
    self->pen.y = (float)viewport[3];
    vertex_buffer_clear(self->buffer);

    // The lines, faint, hanging from the top: the first baseline one line
    // height down, each further one a line step (height - linegap) lower.
    markup_t style = self->markup[MARKUP_FAINT];
    const texture_font_t* font = style.font;
    const float first_line = font ? font->height : 0.0f;
    const float line_step = font ? font->height - font->linegap : 0.0f;
    self->pen.y -= first_line;
    for (size_t i = 0; i < vector_size(self->lines); i++) {
        AddRun(self, *(char16_t* const*)vector_get(self->lines, i), &style);
        self->pen.y -= line_step;
        self->pen.x = 0.0f;
    }

    // Then the prompt and the input on the line after them; neither is
    // kerned against the other.
    style = self->markup[MARKUP_BOLD];
    AddRun(self, self->prompt, &style);
    float cursor_x = self->pen.x;
    const float cursor_y = self->pen.y;
    style = self->markup[MARKUP_NORMAL];
    AddRun(self, self->input, &style, self->cursor, &cursor_x);
    AddCursor(self, cursor_x, cursor_y);

    // Unit 0 first: enabling texturing acts on the active unit, and the pass
    // before may have left another one active (the video leaves unit 2,
    // which would then texture every later fixed-function draw).
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Only glyph batches upload the atlas; the fonts' solid glyphs are made
    // without one. Until the first character is drawn the atlas may thus
    // never have reached GL, and the cursor would sample texture 0.
    if (atlas && !atlas->id) texture_atlas_upload(atlas);
    glBindTexture(GL_TEXTURE_2D, atlas ? atlas->id : 0);
    glUseProgram(shader);
    if (shader) {
        glUniform1i(glGetUniformLocation(shader, "texture"), 0);
        SetMatrix(shader, "model", model);
        SetMatrix(shader, "view", view);
        SetMatrix(shader, "projection", projection);
    }
    vertex_buffer_render(self->buffer, GL_TRIANGLES);
}
