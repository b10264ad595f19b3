#include "studio/overlay.h"

#include <GL/glew.h>
#include <algorithm>
#include <cmath>

#include "engine/console/console.h"
#include "engine/show/frameloop.h"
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
// built again only when its key changes. It is drawn once into a picture of
// its own (kept_texture, the window's width and the batch's height, colours
// premultiplied by their opacity), and every frame shows that picture with
// one quad under the frame's batch: a few thousand small quads cost the
// software renderer more than a frame can spare.
static vertex_buffer_t* kept = nullptr;
static unsigned long long kept_key = 0;
static bool kept_built = false;
static bool kept_shown = false;
static bool kept_drawn = false;          // kept_texture holds the batch as it is now
static float kept_top = 0.0f;            // the batch's highest row
static GLuint kept_framebuffer = 0, kept_texture = 0;
static int kept_width = 0, kept_height = 0;
static GLuint picture_program = 0;       // draws kept_texture as it is
static vertex_buffer_t* picture_quad = nullptr;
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
    if (target == kept) kept_top = std::max(kept_top, std::max(y0, y1));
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
    kept_drawn = false;
    kept_top = 0.0f;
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
    GLint framebuffer;
    GLint viewport[4];
    GLfloat clear_color[4];
    GLboolean depth_test, scissor_test, blend, texture_2d;
    GLint active_texture, texture, program, array_buffer, element_buffer;
    GLint blend_src_rgb, blend_dst_rgb, blend_src_alpha, blend_dst_alpha;
    SavedAttribute attributes[MAX_VERTEX_ATTRIBUTE];
};

static void SaveState(SavedState& s)
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &s.framebuffer);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear_color);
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
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)s.framebuffer);
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    glClearColor(s.clear_color[0], s.clear_color[1], s.clear_color[2], s.clear_color[3]);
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

// The kept picture's program: positions in pixels, the picture's colours as
// they are (premultiplied).
static const char* const PICTURE_VS =
    "#version 120\n"
    "uniform mat4 projection;\n"
    "attribute vec3 vertex;\n"
    "attribute vec2 tex_coord;\n"
    "varying vec2 v_tex_coord;\n"
    "void main() { v_tex_coord = tex_coord; gl_Position = projection * vec4(vertex, 1.0); }\n";
static const char* const PICTURE_FS =
    "#version 120\n"
    "uniform sampler2D picture;\n"
    "varying vec2 v_tex_coord;\n"
    "void main() { gl_FragColor = texture2D(picture, v_tex_coord); }\n";

static GLuint CompileStage(GLenum type, const char* source)
{
    GLuint stage = glCreateShader(type);
    glShaderSource(stage, 1, &source, nullptr);
    glCompileShader(stage);
    GLint ok = 0;
    glGetShaderiv(stage, GL_COMPILE_STATUS, &ok);
    if (ok) return stage;
    glDeleteShader(stage);
    return 0;
}

// Made on first use; 0 when it cannot be (the batch is then drawn as it is).
static GLuint PictureProgram()
{
    static bool tried = false;
    if (tried) return picture_program;
    tried = true;
    GLuint vs = CompileStage(GL_VERTEX_SHADER, PICTURE_VS), fs = CompileStage(GL_FRAGMENT_SHADER, PICTURE_FS);
    if (vs && fs) {
        GLuint program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok) picture_program = program;
        else glDeleteProgram(program);
    }
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    picture_quad = vertex_buffer_new("vertex:3f,tex_coord:2f,color:4f");
    return picture_program;
}

// The console shader's uniforms for drawing in pixels of a w x h target.
static void UseTextProgram(int w, int h)
{
    mat4 identity, ortho;
    mat4_set_identity(&identity);
    mat4_set_orthographic(&ortho, 0.0f, (float)w, 0.0f, (float)h, -1.0f, 1.0f);
    glUseProgram(shader);
    glUniform1i(glGetUniformLocation(shader, "texture"), 0);
    glUniformMatrix4fv(glGetUniformLocation(shader, "model"), 1, GL_FALSE, identity.data);
    glUniformMatrix4fv(glGetUniformLocation(shader, "view"), 1, GL_FALSE, identity.data);
    glUniformMatrix4fv(glGetUniformLocation(shader, "projection"), 1, GL_FALSE, ortho.data);
}

// Draws the kept batch into kept_texture (made or resized to fit). False
// when that cannot be done.
static bool DrawKeptPicture(GLint framebuffer)
{
    int w = g_WindowWidth, h = (int)std::ceil(kept_top);
    if (w <= 0 || h <= 0 || !PictureProgram()) return false;
    if (!kept_framebuffer) {
        glGenFramebuffersEXT(1, &kept_framebuffer);
        glGenTextures(1, &kept_texture);
    }
    if (w != kept_width || h != kept_height) {
        glBindTexture(GL_TEXTURE_2D, kept_texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, kept_framebuffer);
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, kept_texture, 0);
        kept_width = w;
        kept_height = h;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, kept_framebuffer);
    bool complete = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    if (complete) {
        glViewport(0, 0, w, h);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Colours premultiplied by their opacity, opacity over opacity.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, overlay_atlas->id);
        UseTextProgram(w, h);
        vertex_buffer_render(kept, GL_TRIANGLES);
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)framebuffer);
    glViewport(0, 0, g_WindowWidth, g_WindowHeight);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    return complete;
}

static void ShowKeptPicture()
{
    vertex_buffer_clear(picture_quad);
    static const texture_glyph_t whole = [] {
        texture_glyph_t g{};
        g.s0 = 0.0f;
        g.t0 = 1.0f;
        g.s1 = 1.0f;
        g.t1 = 0.0f;
        return g;
    }();
    vertex_buffer_t* saved = target;
    target = picture_quad;
    AddQuad(0.0f, (float)kept_height, (float)kept_width, 0.0f, &whole, TEXT);
    target = saved;
    mat4 ortho;
    mat4_set_orthographic(&ortho, 0.0f, (float)g_WindowWidth, 0.0f, (float)g_WindowHeight, -1.0f, 1.0f);
    glUseProgram(picture_program);
    glUniform1i(glGetUniformLocation(picture_program, "picture"), 0);
    glUniformMatrix4fv(glGetUniformLocation(picture_program, "projection"), 1, GL_FALSE, ortho.data);
    glBindTexture(GL_TEXTURE_2D, kept_texture);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    vertex_buffer_render(picture_quad, GL_TRIANGLES);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Its arrays stay enabled after drawing, at this program's locations:
    // the next batch, drawn with another program, must not read them.
    for (int i = 0; i < MAX_VERTEX_ATTRIBUTE && picture_quad->attributes[i]; i++)
        if (picture_quad->attributes[i]->index != (GLuint)-1) glDisableVertexAttribArray(picture_quad->attributes[i]->index);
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
    bool kept_now = kept_shown && vertex_buffer_size(kept) > 0;
    if (kept_now && !kept_drawn) kept_drawn = DrawKeptPicture(saved.framebuffer);
    if (kept_now && kept_drawn) ShowKeptPicture();
    glBindTexture(GL_TEXTURE_2D, overlay_atlas->id);
    UseTextProgram(g_WindowWidth, g_WindowHeight);
    if (kept_now && !kept_drawn) vertex_buffer_render(kept, GL_TRIANGLES);
    if (vertex_buffer_size(buffer) > 0) vertex_buffer_render(buffer, GL_TRIANGLES);
    RestoreState(saved);
}
