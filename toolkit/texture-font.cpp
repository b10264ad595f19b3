#include "toolkit/texture-font.h"

#include <assert.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include FT_GLYPH_H
#include FT_LCD_FILTER_H
#include FT_STROKER_H

// FreeType's own error list, code and text of every error, ending with an
// entry of code 0 and no text.
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {e, s},
#define FT_ERROR_START_LIST {
#define FT_ERROR_END_LIST {0, 0}};
static const struct {
    int         code;
    const char* message;
} FT_Errors[] =
#include FT_ERRORS_H

// Horizontal resolution factor: faces are set up 64 times wider and squeezed
// back by a transform, so horizontal metrics keep sub-pixel precision.
static const int HRES = 64;
static const float HRESf = 64.f;
static const unsigned int DPI = 72;

// The entry of FreeType's error list for `error`. Errors carry no module
// bits in the default FreeType build; they are masked off in case they do.
static void texture_font_error_entry(FT_Error error, int* code, const char** message)
{
    const int base = FT_ERROR_BASE(error);
    for (size_t i = 0; FT_Errors[i].message; ++i) {
        if (FT_Errors[i].code == base) {
            *code = FT_Errors[i].code;
            *message = FT_Errors[i].message;
            return;
        }
    }
    *code = error;
    *message = "unknown error";
}

static void texture_font_report(FT_Error error)
{
    int code;
    const char* message;
    texture_font_error_entry(error, &code, &message);
    fprintf(stderr, "FT_Error (0x%02x) : %s\n", code, message);
}

static void texture_font_report_at(int line, FT_Error error)
{
    int code;
    const char* message;
    texture_font_error_entry(error, &code, &message);
    fprintf(stderr, "FT_Error (line %d, code 0x%02x) : %s\n", line, code, message);
}

static void texture_font_out_of_memory(int line)
{
    fprintf(stderr, "line %d: No more memory for allocating data\n", line);
    exit(EXIT_FAILURE);
}

// The solid glyph is stored under -1; 0xFFFF is its 16-bit spelling.
static wchar_t texture_font_normalise(wchar_t charcode)
{
    return (charcode == (wchar_t)0xFFFF) ? (wchar_t)-1 : charcode;
}

int texture_font_load_face(FT_Library* library, const char* filename, const float size,
                           FT_Face* face)
{
    assert( library );
    assert( filename );
    assert( size );

    FT_Error error = FT_Init_FreeType(library);
    if (error) {
        texture_font_report(error);
        return 0;
    }

    error = FT_New_Face(*library, filename, 0, face);
    if (error) {
        texture_font_report_at(__LINE__, error);
        FT_Done_FreeType(*library);
        return 0;
    }

    error = FT_Select_Charmap(*face, FT_ENCODING_UNICODE);
    if (error) {
        texture_font_report_at(__LINE__, error);
        FT_Done_Face(*face);
        FT_Done_FreeType(*library);
        return 0;
    }

    error = FT_Set_Char_Size(*face, (FT_F26Dot6)(size * HRES), 0, DPI * HRES, DPI);
    if (error) {
        texture_font_report_at(__LINE__, error);
        FT_Done_Face(*face);
        FT_Done_FreeType(*library);
        return 0;
    }

    FT_Matrix matrix = {(FT_Fixed)((1.0 / HRES) * 0x10000L), (FT_Fixed)((0.0) * 0x10000L),
                        (FT_Fixed)((0.0) * 0x10000L), (FT_Fixed)((1.0) * 0x10000L)};
    FT_Set_Transform(*face, &matrix, NULL);
    return 1;
}

texture_glyph_t* texture_glyph_new(void)
{
    texture_glyph_t* self = (texture_glyph_t*)calloc(1, sizeof(texture_glyph_t));
    if (!self) texture_font_out_of_memory(__LINE__);
    self->kerning = vector_new(sizeof(kerning_t));
    return self;
}

void texture_glyph_delete(texture_glyph_t* self)
{
    assert( self );
    vector_delete(self->kerning);
    free(self);
}

float texture_glyph_get_kerning(const texture_glyph_t* self, const wchar_t charcode)
{
    assert( self );
    const kerning_t* pairs = (const kerning_t*)self->kerning->items;
    for (size_t i = 0; i < vector_size(self->kerning); ++i)
        if (pairs[i].charcode == charcode) return pairs[i].kerning;
    return 0;
}

static texture_glyph_t* texture_font_glyph_at(const texture_font_t* self, size_t index)
{
    return *(texture_glyph_t* const*)vector_get(self->glyphs, index);
}

void texture_font_generate_kerning(texture_font_t* self)
{
    assert( self );
    FT_Library library;
    FT_Face face;
    if (!texture_font_load_face(&library, self->filename, self->size, &face)) return;

    // The solid glyph has no character in the face and takes no part.
    const size_t count = vector_size(self->glyphs);
    for (size_t i = 0; i < count; ++i) {
        texture_glyph_t* glyph = texture_font_glyph_at(self, i);
        if (glyph->charcode == (wchar_t)-1) continue;
        const FT_UInt glyph_index = FT_Get_Char_Index(face, (FT_ULong)glyph->charcode);
        vector_clear(glyph->kerning);
        for (size_t j = 0; j < count; ++j) {
            const texture_glyph_t* prev = texture_font_glyph_at(self, j);
            if (prev->charcode == (wchar_t)-1) continue;
            const FT_UInt prev_index = FT_Get_Char_Index(face, (FT_ULong)prev->charcode);
            FT_Vector kerning;
            FT_Get_Kerning(face, prev_index, glyph_index, FT_KERNING_UNFITTED, &kerning);
            if (kerning.x) {
                // 26.6 at 64 times the horizontal resolution.
                kerning_t pair = {prev->charcode, kerning.x / (float)(HRESf * HRESf)};
                vector_push_back(glyph->kerning, &pair);
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// Rounds halves away from zero.
static float texture_font_round(float value)
{
    return roundf(value);
}

texture_font_t* texture_font_new(texture_atlas_t* atlas, const char* filename,
                                 const float size)
{
    assert( filename );
    assert( size );

    texture_font_t* self = (texture_font_t*)calloc(1, sizeof(texture_font_t));
    if (!self) texture_font_out_of_memory(__LINE__);
    self->glyphs = vector_new(sizeof(texture_glyph_t*));
    self->atlas = atlas;
    self->filename = strdup(filename);
    if (!self->filename) texture_font_out_of_memory(__LINE__);
    self->size = size;
    self->height = 0;
    self->ascender = 0;
    self->descender = 0;
    self->linegap = 0;
    self->outline_type = 0;
    self->outline_thickness = 0;
    self->hinting = 1;
    self->kerning = 1;
    self->filtering = 1;
    const unsigned char weights[5] = {16, 64, 112, 64, 16};
    memcpy(self->lcd_weights, weights, sizeof weights);
    // The underline clamps hold even for a font whose file cannot be read.
    self->underline_position = -2;
    self->underline_thickness = 1;

    // The line metrics are read at 100 times the size, for 1/100-pixel
    // precision. Only the vertical scale matters for them; asking FreeType for
    // the 64-times horizontal resolution as well would exceed its largest
    // pixel size (65535) from 10.24 pixels on, so the face is opened at the
    // font's size and then scaled to size x 100 at 72 dpi both ways, which
    // gives the same vertical scale.
    FT_Library library;
    FT_Face face;
    if (!texture_font_load_face(&library, self->filename, self->size, &face)) return self;
    FT_Error error = FT_Set_Char_Size(face, (FT_F26Dot6)(self->size * 100 * HRES), 0, DPI, DPI);
    if (error) {
        texture_font_report_at(__LINE__, error);
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return self;
    }

    self->underline_position =
        texture_font_round(face->underline_position / (HRESf * HRESf) * self->size);
    if (self->underline_position > -2) self->underline_position = -2;
    self->underline_thickness =
        texture_font_round(face->underline_thickness / (HRESf * HRESf) * self->size);
    if (self->underline_thickness < 1) self->underline_thickness = 1;

    const FT_Size_Metrics metrics = face->size->metrics;
    self->ascender = (metrics.ascender >> 6) / 100.0f;
    self->descender = (metrics.descender >> 6) / 100.0f;
    self->height = (metrics.height >> 6) / 100.0f;
    self->linegap = self->height - self->ascender + self->descender;
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    texture_font_get_glyph(self, -1);
    return self;
}

void texture_font_delete(texture_font_t* self)
{
    assert( self );
    free(self->filename);
    for (size_t i = 0; i < vector_size(self->glyphs); ++i)
        texture_glyph_delete(texture_font_glyph_at(self, i));
    vector_delete(self->glyphs);
    free(self);
}

// The solid glyph: a 4 x 4 block of 255 in a 5 x 5 region, with texture
// coordinates on one texel inside the block so that linear filtering only
// ever sees solid texels.
static texture_glyph_t* texture_font_make_solid_glyph(texture_font_t* self)
{
    texture_atlas_t* atlas = self->atlas;
    const ivec4 region = texture_atlas_get_region(atlas, 5, 5);
    if (region.x < 0) {
        fprintf(stderr, "Texture atlas is full (line %d)\n", __LINE__);
        return NULL;
    }
    texture_glyph_t* glyph = texture_glyph_new();
    // Four texels of the widest depth, so every row can be copied from it.
    static const unsigned char solid[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255,
                                               255, 255, 255, 255, 255, 255, 255, 255};
    texture_atlas_set_region(atlas, (size_t)region.x, (size_t)region.y, 4, 4, solid, 0);
    glyph->charcode = (wchar_t)-1;
    glyph->s0 = (region.x + 2) / (float)atlas->width;
    glyph->t0 = (region.y + 2) / (float)atlas->height;
    glyph->s1 = (region.x + 3) / (float)atlas->width;
    glyph->t1 = (region.y + 3) / (float)atlas->height;
    vector_push_back(self->glyphs, &glyph);
    return glyph;
}

texture_glyph_t* texture_font_get_glyph(texture_font_t* self, wchar_t charcode)
{
    assert( self );
    assert( self->filename );
    assert( self->atlas );
    charcode = texture_font_normalise(charcode);
    // 0 ends a character list, so it names no glyph; loading it would load
    // nothing and still upload the atlas and rebuild the kerning.
    if (charcode == 0) return NULL;

    for (size_t i = 0; i < vector_size(self->glyphs); ++i) {
        texture_glyph_t* glyph = texture_font_glyph_at(self, i);
        if (glyph->charcode != charcode) continue;
        if (charcode == (wchar_t)-1) return glyph;
        if (glyph->outline_type == self->outline_type &&
            glyph->outline_thickness == self->outline_thickness)
            return glyph;
    }

    if (charcode == (wchar_t)-1) return texture_font_make_solid_glyph(self);

    const wchar_t buffer[2] = {charcode, 0};
    if (texture_font_load_glyphs(self, buffer) == 0)
        return *(texture_glyph_t* const*)vector_back(self->glyphs);
    return NULL;
}

// Bitmap of the glyph being loaded: either the glyph slot's own or that of a
// stroked FreeType glyph that the caller releases.
typedef struct {
    FT_Bitmap bitmap;
    int       left;
    int       top;
    FT_Glyph  ft_glyph;  // null when the slot's bitmap is used
} texture_font_bitmap_t;

// Strokes the outline loaded in the face's slot and renders it. Returns 0 on
// a FreeType error (reported), with nothing left allocated.
static int texture_font_stroke(texture_font_t* self, FT_Library library, FT_Face face,
                               texture_font_bitmap_t* out)
{
    FT_Stroker stroker = NULL;
    FT_Glyph ft_glyph = NULL;
    FT_Error error = FT_Stroker_New(library, &stroker);
    if (!error) {
        FT_Stroker_Set(stroker, (int)(self->outline_thickness * HRES),
                       FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        error = FT_Get_Glyph(face->glyph, &ft_glyph);
    }
    if (!error) {
        if (self->outline_type == 1)
            error = FT_Glyph_Stroke(&ft_glyph, stroker, 1);
        else if (self->outline_type == 2)
            error = FT_Glyph_StrokeBorder(&ft_glyph, stroker, 0, 1);
        else if (self->outline_type == 3)
            error = FT_Glyph_StrokeBorder(&ft_glyph, stroker, 1, 1);
    }
    if (!error) {
        const FT_Render_Mode mode =
            (self->atlas->depth == 1) ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_LCD;
        error = FT_Glyph_To_Bitmap(&ft_glyph, mode, 0, 1);
    }
    if (stroker) FT_Stroker_Done(stroker);
    if (error) {
        texture_font_report(error);
        if (ft_glyph) FT_Done_Glyph(ft_glyph);
        return 0;
    }
    const FT_BitmapGlyph bitmap_glyph = (FT_BitmapGlyph)ft_glyph;
    out->bitmap = bitmap_glyph->bitmap;
    out->left = bitmap_glyph->left;
    out->top = bitmap_glyph->top;
    out->ft_glyph = ft_glyph;
    return 1;
}

size_t texture_font_load_glyphs(texture_font_t* self, const wchar_t* charcodes)
{
    assert( self );
    assert( charcodes );

    const size_t count = wcslen(charcodes);
    texture_atlas_t* atlas = self->atlas;
    const size_t depth = atlas->depth;

    FT_Library library;
    FT_Face face;
    if (!texture_font_load_face(&library, self->filename, self->size, &face)) return count;

    size_t missed = 0;
    for (size_t i = 0; i < count; ++i) {
        const wchar_t charcode = charcodes[i];
        const FT_UInt glyph_index = FT_Get_Char_Index(face, (FT_ULong)charcode);

        FT_Int32 flags = (self->outline_type > 0) ? FT_LOAD_NO_BITMAP : FT_LOAD_RENDER;
        flags |= self->hinting ? FT_LOAD_FORCE_AUTOHINT
                               : (FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT);
        if (depth == 3) {
            FT_Library_SetLcdFilter(library, FT_LCD_FILTER_LIGHT);
            flags |= FT_LOAD_TARGET_LCD;
            if (self->filtering) FT_Library_SetLcdFilterWeights(library, self->lcd_weights);
        }

        FT_Error error = FT_Load_Glyph(face, glyph_index, flags);
        if (error) {
            texture_font_report_at(__LINE__, error);
            FT_Done_Face(face);
            FT_Done_FreeType(library);
            return count - i;
        }

        texture_font_bitmap_t bitmap = {};
        if (self->outline_type == 0) {
            bitmap.bitmap = face->glyph->bitmap;
            bitmap.left = face->glyph->bitmap_left;
            bitmap.top = face->glyph->bitmap_top;
        } else if (!texture_font_stroke(self, library, face, &bitmap)) {
            FT_Done_Face(face);
            FT_Done_FreeType(library);
            return count - i;
        }

        // One spare column and one spare row around every glyph.
        size_t w = bitmap.bitmap.width / depth + 1;
        size_t h = bitmap.bitmap.rows + 1;
        const ivec4 region = texture_atlas_get_region(atlas, w, h);
        if (region.x < 0) {
            ++missed;
            fprintf(stderr, "Texture atlas is full (line %d)\n", __LINE__);
            if (bitmap.ft_glyph) FT_Done_Glyph(bitmap.ft_glyph);
            continue;
        }
        w -= 1;
        h -= 1;
        texture_atlas_set_region(atlas, (size_t)region.x, (size_t)region.y, w, h,
                                 bitmap.bitmap.buffer, (size_t)bitmap.bitmap.pitch);

        texture_glyph_t* glyph = texture_glyph_new();
        glyph->charcode = charcode;
        glyph->width = w;
        glyph->height = h;
        glyph->outline_type = self->outline_type;
        glyph->outline_thickness = self->outline_thickness;
        glyph->offset_x = bitmap.left;
        glyph->offset_y = bitmap.top;
        glyph->s0 = region.x / (float)atlas->width;
        glyph->t0 = region.y / (float)atlas->height;
        glyph->s1 = (region.x + w) / (float)atlas->width;
        glyph->t1 = (region.y + h) / (float)atlas->height;

        // Advances are always taken unhinted.
        FT_Load_Glyph(face, glyph_index, FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
        glyph->advance_x = face->glyph->advance.x / HRESf;
        glyph->advance_y = face->glyph->advance.y / HRESf;

        vector_push_back(self->glyphs, &glyph);
        if (bitmap.ft_glyph) FT_Done_Glyph(bitmap.ft_glyph);
    }

    FT_Done_Face(face);
    FT_Done_FreeType(library);
    texture_atlas_upload(atlas);
    texture_font_generate_kerning(self);
    return missed;
}
