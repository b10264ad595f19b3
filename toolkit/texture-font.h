// texture_font_t: one font file at one pixel size, whose glyphs are
// rasterised with FreeType the first time they are asked for, packed into a
// texture atlas and kept with their metrics, atlas texture coordinates and
// kerning.
//
// Characters are the console's wide characters (wchar_t). The code -1 names
// the font's solid glyph, a 4 x 4 block of full coverage that needs no font
// file; 0xFFFF, the 16-bit spelling of -1, names it too. Every other code is
// looked up in the face's Unicode charmap, codes beyond 16 bits included;
// a code the face lacks gets the face's missing-glyph box.
//
// How a face is set up: the character size is given 64 times wider
// horizontally (72 x 64 dpi) and a transform squeezes outlines back by 1/64,
// so horizontal positions and advances keep fractions of a pixel while the
// vertical direction is hinted at the real size. Bitmaps are hinted with the
// auto-hinter (`hinting` 1) or unhinted; advances are always unhinted.
// A depth-3 atlas gets LCD (sub-pixel) bitmaps with the light filter and, if
// `filtering` is set, the weights `lcd_weights`. `outline_type` 1, 2, 3 draws
// a stroked outline, only its outer border, or only its inner border, of
// radius `outline_thickness` pixels.
//
// Every glyph takes a region one column wider and one row taller than its
// bitmap, so neighbouring glyphs never touch under linear filtering.
//
// No FreeType object outlives a call: each call that needs the face opens a
// library and the face and closes both before it returns. After every batch
// of new glyphs the whole atlas is uploaded (a GL context must be current)
// and every glyph's kerning list is rebuilt.
//
// Messages on stderr:
//   "FT_Error (0x%02x) : %s\n" and "FT_Error (line %d, code 0x%02x) : %s\n"
//       with FreeType's own error code and text;
//   "Texture atlas is full (line %d)\n" when a glyph does not fit;
//   "line %d: No more memory for allocating data\n" then exit status 1.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <stddef.h>
#include <wchar.h>

#include "toolkit/texture-atlas.h"
#include "toolkit/vector.h"

// One kerning pair, kept in the list of the right-hand glyph.
typedef struct kerning_t {
    wchar_t charcode;  // the character that precedes this glyph
    float   kerning;   // horizontal pen adjustment in pixels
} kerning_t;

typedef struct texture_glyph_t {
    wchar_t      charcode;           // the character; -1 for the solid glyph
    unsigned int id;                 // 0, unused
    size_t       width;              // bitmap width in pixels
    size_t       height;             // bitmap height in pixels
    int          offset_x;           // pen position to the bitmap's left edge
    int          offset_y;           // baseline up to the bitmap's top edge
    float        advance_x;          // horizontal pen advance
    float        advance_y;          // vertical pen advance
    float        s0, t0;             // atlas coordinates of the top-left corner
    float        s1, t1;             // atlas coordinates of the bottom-right corner
    vector_t*    kerning;            // kerning_t pairs, this glyph on the right
    int          outline_type;       // the font's outline mode when made
    float        outline_thickness;  // the font's outline thickness when made
} texture_glyph_t;

typedef struct texture_font_t {
    vector_t*        glyphs;             // texture_glyph_t*, creation order; owned
    texture_atlas_t* atlas;              // where bitmaps go; not owned
    char*            filename;           // owned copy
    float            size;               // pixel size
    int              hinting;            // 1 auto-hinter forced, 0 no hinting
    int              outline_type;       // 0 none, 1 outline, 2 outer, 3 inner
    float            outline_thickness;  // stroke radius in pixels
    int              filtering;          // 1: apply lcd_weights on LCD atlases
    int              kerning;            // 1; kerning lists are built anyway
    unsigned char    lcd_weights[5];     // 16, 64, 112, 64, 16
    float            height;             // line height
    float            linegap;            // height - ascender + descender
    float            ascender;           // above the baseline, positive
    float            descender;          // below the baseline, negative
    float            underline_position; // never above -2
    float            underline_thickness;// never below 1
} texture_font_t;

// A font on `atlas` (not owned) with its metrics and its solid glyph. A file
// that cannot be opened is reported; the font then has no glyphs and zero
// metrics, and only the solid glyph can be had from it.
// Preconditions: filename, size non-zero.
texture_font_t* texture_font_new(texture_atlas_t* atlas, const char* filename,
                                 const float size);

// Frees the glyphs, the file name copy and the record; not the atlas.
void texture_font_delete(texture_font_t* self);

// The glyph of `charcode` made with the font's current outline settings,
// loaded (with an atlas upload and a kerning rebuild) if not made yet. Null
// when it cannot be had (full atlas, unreadable font), after a message, and
// for character 0, which names no glyph (silently, changing nothing).
texture_glyph_t* texture_font_get_glyph(texture_font_t* self, wchar_t charcode);

// Loads every character of the zero-terminated `charcodes`, in order, even
// those already present. Returns how many could not be loaded.
size_t texture_font_load_glyphs(texture_font_t* self, const wchar_t* charcodes);

// Opens `filename` with a new FreeType library, set up at `size` pixels as
// described above. Returns 1, or 0 after a message with nothing left open.
int texture_font_load_face(FT_Library* library, const char* filename,
                           const float size, FT_Face* face);

// Rebuilds the kerning list of every glyph against every glyph (non-zero
// pairs only). The solid glyph takes no part.
void texture_font_generate_kerning(texture_font_t* self);

// A glyph with every numeric field 0 and an empty kerning list.
texture_glyph_t* texture_glyph_new(void);

// Frees the kerning list and the record.
void texture_glyph_delete(texture_glyph_t* self);

// The kerning to apply when this glyph follows `charcode`, or 0.
float texture_glyph_get_kerning(const texture_glyph_t* self, const wchar_t charcode);
