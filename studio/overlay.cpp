#include "studio/overlay.h"

#include <GL/glew.h>
#include <algorithm>

#include "engine/console/console.h"
#include "engine/core/frameloop.h"
#include "toolkit/mat4.h"
#include "toolkit/texture-atlas.h"
#include "toolkit/texture-font.h"
#include "toolkit/vertex-buffer.h"

static const char* const FONT_PATH = "vellumar_fonts/VeraMono.ttf";
static const float FONT_SIZE = 13.0f;
static const float MARGIN = 6.0f;   // pixels around the text inside the box

static texture_atlas_t* overlay_atlas = nullptr;
static texture_font_t* font = nullptr;
static vertex_buffer_t* buffer = nullptr;
// A batch kept from frame to frame (the timeline strip's unchanging part),
// built again only when its key changes; drawn under the frame's batch.
static vertex_buffer_t* kept = nullptr;
static unsigned long long kept_key = 0;
static bool kept_built = false;
static bool kept_shown = false;
// Where rectangles and text go: the frame's batch or the kept one.
static vertex_buffer_t* target = nullptr;
// Every glyph of the character set, looked up once (the rest stay null and
// are skipped): the font's own lookup walks its list of glyphs for every
// character, and the text changes every frame.
static const texture_glyph_t* glyphs[256];

static const vec4 TEXT = {{1.0f, 0.95f, 0.8f, 1.0f}};
static const vec4 ALERT = {{1.0f, 0.25f, 0.2f, 1.0f}};
static const vec4 BOX = {{0.0f, 0.0f, 0.0f, 0.55f}};

// Two triangles per quad, relative to the quad's first vertex.
static const GLuint QUAD_INDICES[6] = {0, 1, 2, 0, 2, 3};

void OverlayInit()
{
    if (font) return;
    GLint alignment = 4, texture = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    overlay_atlas = texture_atlas_new(256, 256, 1);
    font = texture_font_new(overlay_atlas, FONT_PATH, FONT_SIZE);
    buffer = vertex_buffer_new("vertex:3f,tex_coord:2f,color:4f");
    kept = vertex_buffer_new("vertex:3f,tex_coord:2f,color:4f");
    target = buffer;
    // Printable ASCII and Latin-1, and the solid glyph the box is made of.
    wchar_t charset[192];
    int n = 0;
    for (wchar_t c = 32; c < 127; c++) charset[n++] = c;
    for (wchar_t c = 160; c < 256; c++) charset[n++] = c;
    charset[n] = 0;
    texture_font_load_glyphs(font, charset);
    texture_font_get_glyph(font, (wchar_t)-1);
    for (int i = 0; i < n; i++) glyphs[charset[i]] = texture_font_get_glyph(font, charset[i]);
    texture_atlas_upload(overlay_atlas);
    // Loading uploads the atlas, which changes the unpack alignment and the
    // bound texture: the show's loader comes after and must find them as
    // they were.
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
}

static void AddQuad(float x0, float y0, float x1, float y1, const texture_glyph_t* glyph, const vec4& c)
{
    const vertex_t vertices[4] = {
        {x0, y0, 0.0f, glyph->s0, glyph->t0, c.r, c.g, c.b, c.a},
        {x0, y1, 0.0f, glyph->s0, glyph->t1, c.r, c.g, c.b, c.a},
        {x1, y1, 0.0f, glyph->s1, glyph->t1, c.r, c.g, c.b, c.a},
        {x1, y0, 0.0f, glyph->s1, glyph->t0, c.r, c.g, c.b, c.a},
    };
    vertex_buffer_push_back(target, vertices, 4, QUAD_INDICES, 6);
}

// Adds one line's glyphs with its baseline at y; returns the pen's end x.
static float AddLine(const std::string& text, float x, float y, const vec4& color)
{
    wchar_t previous = 0;
    for (unsigned char byte : text) {
        wchar_t c = (wchar_t)byte;
        const texture_glyph_t* glyph = glyphs[byte];
        if (!glyph) continue;
        if (previous) x += texture_glyph_get_kerning(glyph, previous);
        float x0 = x + glyph->offset_x, y0 = y + glyph->offset_y;
        AddQuad(x0, y0, x0 + glyph->width, y0 - glyph->height, glyph, color);
        x += glyph->advance_x;
        previous = c;
    }
    return x;
}

// The width of a text in pixels, kerning aside.
static float TextWidth(const std::string& text)
{
    float x = 0.0f;
    for (unsigned char byte : text) {
        const texture_glyph_t* glyph = glyphs[byte];
        if (glyph) x += glyph->advance_x;
    }
    return x;
}

// Lines wider than the window are broken, at a blank where there is one,
// so that a compiler's message can be read to its end.
static std::vector<OverlayLine> Wrap(const std::vector<OverlayLine>& lines)
{
    float room = (float)g_WindowWidth - 2.0f * MARGIN;
    std::vector<OverlayLine> wrapped;
    for (OverlayLine line : lines) {
        while (line.text.size() > 1 && TextWidth(line.text) > room) {
            size_t fit = 1;
            while (fit < line.text.size() && TextWidth(line.text.substr(0, fit + 1)) <= room) fit++;
            size_t blank = line.text.rfind(' ', fit);
            size_t cut = blank != std::string::npos && blank > fit / 2 ? blank : fit;
            wrapped.push_back({line.text.substr(0, cut), line.alert});
            line.text = "  " + line.text.substr(line.text[cut] == ' ' ? cut + 1 : cut);
        }
        wrapped.push_back(line);
    }
    return wrapped;
}

void OverlayBegin()
{
    if (buffer) vertex_buffer_clear(buffer);
    target = buffer;
    kept_shown = false;
}

bool OverlayKeptIs(unsigned long long key)
{
    return kept_built && kept_key == key;
}

void OverlayBeginKept(unsigned long long key)
{
    if (!kept) return;
    vertex_buffer_clear(kept);
    kept_key = key;
    kept_built = true;
    target = kept;
}

void OverlayEndKept()
{
    target = buffer;
}

void OverlayShowKept()
{
    kept_shown = kept_built;
}

void OverlayRect(float x0, float y0, float x1, float y1, const vec4& color)
{
    const texture_glyph_t* solid = font ? texture_font_get_glyph(font, (wchar_t)-1) : nullptr;
    if (solid) AddQuad(x0, y1, x1, y0, solid, color);
}

float OverlayText(const std::string& text, float x, float baseline, const vec4& color, float max_x)
{
    if (!font) return x;
    // Only what fits: a label is cut rather than drawn over its neighbour.
    std::string fits;
    float end = x;
    for (unsigned char byte : text) {
        const texture_glyph_t* glyph = glyphs[byte];
        if (!glyph) continue;
        if (end + glyph->advance_x > max_x) break;
        end += glyph->advance_x;
        fits += (char)byte;
    }
    return AddLine(fits, x, baseline, color);
}

float OverlayTextWidth(const std::string& text)
{
    return TextWidth(text);
}

float OverlayLineStep()
{
    return font ? font->height - font->linegap : 0.0f;
}

float OverlayAscender()
{
    return font ? font->ascender : 0.0f;
}

// The text's quads after the box's, which is sized to the longest line.
void OverlayLines(const std::vector<OverlayLine>& lines)
{
    if (!font || lines.empty()) return;
    std::vector<OverlayLine> wrapped = Wrap(lines);
    float step = font->height - font->linegap;
    float top = (float)g_WindowHeight;
    float width = 0.0f;
    for (const OverlayLine& line : wrapped) width = std::max(width, TextWidth(line.text));
    float bottom = top - 2.0f * MARGIN - step * (float)wrapped.size();
    OverlayRect(0.0f, bottom, width + 2.0f * MARGIN, top, BOX);
    float y = top - MARGIN - font->ascender;
    for (const OverlayLine& line : wrapped) {
        AddLine(line.text, MARGIN, y, line.alert ? ALERT : TEXT);
        y -= step;
    }
}

// The GL state the overlay changes, saved before and put back after, so that
// the next frame's passes find what the post pass left. Only these pieces:
// pushing and popping every attribute group would also mark the driver's
// whole state for revalidation.
struct SavedAttribute {
    GLint enabled, size, type, normalized, stride, buffer;
    void* pointer;
};

struct SavedState {
    GLint viewport[4];
    GLboolean depth_test, scissor_test, blend, texture_2d;
    GLint active_texture, texture, program, array_buffer, element_buffer;
    GLint blend_src_rgb, blend_dst_rgb, blend_src_alpha, blend_dst_alpha;
    SavedAttribute attributes[MAX_VERTEX_ATTRIBUTE];
};

static void SaveState(SavedState& s)
{
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    s.depth_test = glIsEnabled(GL_DEPTH_TEST);
    s.scissor_test = glIsEnabled(GL_SCISSOR_TEST);
    s.blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &s.active_texture);
    glActiveTexture(GL_TEXTURE0);
    s.texture_2d = glIsEnabled(GL_TEXTURE_2D);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &s.array_buffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &s.element_buffer);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blend_src_rgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blend_dst_rgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.blend_src_alpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.blend_dst_alpha);
    for (int i = 0; i < MAX_VERTEX_ATTRIBUTE; i++) {
        SavedAttribute& a = s.attributes[i];
        glGetVertexAttribiv((GLuint)i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
        glGetVertexAttribiv((GLuint)i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
        glGetVertexAttribiv((GLuint)i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
        glGetVertexAttribiv((GLuint)i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
        glGetVertexAttribiv((GLuint)i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
        glGetVertexAttribiv((GLuint)i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
        glGetVertexAttribPointerv((GLuint)i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &a.pointer);
    }
}

static void SetEnabled(GLenum cap, GLboolean on)
{
    if (on) glEnable(cap);
    else glDisable(cap);
}

static void RestoreState(const SavedState& s)
{
    for (int i = 0; i < MAX_VERTEX_ATTRIBUTE; i++) {
        const SavedAttribute& a = s.attributes[i];
        glBindBuffer(GL_ARRAY_BUFFER, (GLuint)a.buffer);
        glVertexAttribPointer((GLuint)i, a.size, (GLenum)a.type, (GLboolean)a.normalized, a.stride, a.pointer);
        if (a.enabled) glEnableVertexAttribArray((GLuint)i);
        else glDisableVertexAttribArray((GLuint)i);
    }
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    SetEnabled(GL_DEPTH_TEST, s.depth_test);
    SetEnabled(GL_SCISSOR_TEST, s.scissor_test);
    SetEnabled(GL_BLEND, s.blend);
    glBlendFuncSeparate((GLenum)s.blend_src_rgb, (GLenum)s.blend_dst_rgb, (GLenum)s.blend_src_alpha,
                        (GLenum)s.blend_dst_alpha);
    glActiveTexture(GL_TEXTURE0);
    SetEnabled(GL_TEXTURE_2D, s.texture_2d);
    glBindTexture(GL_TEXTURE_2D, (GLuint)s.texture);
    glActiveTexture((GLenum)s.active_texture);
    glUseProgram((GLuint)s.program);
    glBindBuffer(GL_ARRAY_BUFFER, (GLuint)s.array_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, (GLuint)s.element_buffer);
}

void OverlayDraw(const std::vector<OverlayLine>& lines)
{
    OverlayBegin();
    OverlayLines(lines);
    OverlayFlush();
}

void OverlayFlush()
{
    if (!font || (vertex_buffer_size(buffer) == 0 && !kept_shown)) return;
    SavedState saved;
    SaveState(saved);
    glViewport(0, 0, g_WindowWidth, g_WindowHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindTexture(GL_TEXTURE_2D, overlay_atlas->id);
    glUseProgram(shader);
    mat4 identity, ortho;
    mat4_set_identity(&identity);
    mat4_set_orthographic(&ortho, 0.0f, (float)g_WindowWidth, 0.0f, (float)g_WindowHeight, -1.0f, 1.0f);
    glUniform1i(glGetUniformLocation(shader, "texture"), 0);
    glUniformMatrix4fv(glGetUniformLocation(shader, "model"), 1, GL_FALSE, identity.data);
    glUniformMatrix4fv(glGetUniformLocation(shader, "view"), 1, GL_FALSE, identity.data);
    glUniformMatrix4fv(glGetUniformLocation(shader, "projection"), 1, GL_FALSE, ortho.data);
    if (kept_shown && vertex_buffer_size(kept) > 0) vertex_buffer_render(kept, GL_TRIANGLES);
    if (vertex_buffer_size(buffer) > 0) vertex_buffer_render(buffer, GL_TRIANGLES);
    RestoreState(saved);
}
