// Every toolkit precondition aborts with the standard assertion report naming
// the expression, the source file and the line. One death test per row. Also
// the out-of-memory report.
#include "toolkit/mat4.h"
#include "toolkit/texture-atlas.h"
#include "toolkit/texture-font.h"
#include "toolkit/vector.h"
#include "toolkit/vertex-attribute.h"
#include "toolkit/vertex-buffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdlib.h>
#include <string>

namespace {

// One row of the table: a call that breaks a single precondition, and what the abort must print.
// The expression is matched as text, so rewording or respacing an assertion in the toolkit means
// changing its row too.
struct Precondition {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    // Names the file whose assertion fires, not the one that was called: vertex_buffer_push_back
    // with no vertices is stopped by the "count" check in vector.
    const char* file;        // source file stem in the report
    const char* expression;  // as the assertion reports it
    // Runs in the death test's child process and is expected never to return, so the rows free
    // nothing they make.
    std::function<void()> violate;
};

// Holds 0 to n - 1, so Ints(0) is a valid but empty vector, and n itself is the first index out of
// range. The caller owns the vector.
vector_t* Ints(int n)
{
    vector_t* v = vector_new(sizeof(int));
    for (int i = 0; i < n; ++i) vector_push_back(v, &i);
    return v;
}

// Takes at most 8 vertices and 8 indices, the size of the zeroed arrays below; a larger count
// would read past their end. The data is pushed without making an item, so even Buffer(3, 3) has
// no item 0, which the render_item and erase rows depend on.
vertex_buffer_t* Buffer(int vertices, int indices)
{
    vertex_buffer_t* vb = vertex_buffer_new("vertex:3f");
    const float v[3 * 8] = {};
    const GLuint i[8] = {};
    // Zero is skipped because pushing no elements is itself a broken precondition and would abort
    // here, before the call the row is about.
    if (vertices) vertex_buffer_push_back_vertices(vb, v, (size_t)vertices);
    if (indices) vertex_buffer_push_back_indices(vb, i, (size_t)indices);
    return vb;
}

// A font record without FreeType behind it, for the lookup checks.
texture_font_t* BareFont(const char* filename, texture_atlas_t* atlas)
{
    // calloc leaves the fields not set below at zero. Passing null for the file name or the atlas
    // makes exactly that check fail while the font itself is there.
    texture_font_t* font = (texture_font_t*)calloc(1, sizeof(texture_font_t));
    font->glyphs = vector_new(sizeof(texture_glyph_t*));
    // The record borrows the literal; the cast only drops const, so this font must not go to code
    // that would free or change its file name.
    font->filename = (char*)filename;
    font->atlas = atlas;
    return font;
}

// googletest finds this by argument lookup and uses it to show a row in its messages. Without it
// the struct would be printed as raw bytes.
void PrintTo(const Precondition& p, std::ostream* os) { *os << p.name << ": " << p.expression; }

// Calls all elements equal. That is enough, as the rows that pass it have a null or an empty
// vector and must abort before anything is compared.
int Compare(const void*, const void*) { return 0; }

const int kInt = 1;
const float kFloats[8] = {};
const GLuint kIndices[8] = {};
// Just something non-null to point at: the region rows must abort on a coordinate before a pixel
// is read.
const unsigned char kPixels[4] = {};

// Each row must satisfy the checks that come before its own, or another expression is reported.
// vector_erase_range(Ints(3), 2, 1) keeps first < 3 and last < 4, so the order check is what is
// left to fail. Values sit right at the limit: a 16 wide atlas keeps a border, so x = 15 fails x <
// 15, and x = 14 with width 2 fails 16 <= 15. The x = 15 row has width 0, so that 15 + 0 <= 15
// still holds and x alone is wrong.
const Precondition kPreconditions[] = {
    // vector
    {"vector_new", "vector", "item_size", [] { vector_new(0); }},
    {"vector_delete", "vector", "self", [] { vector_delete(nullptr); }},
    {"vector_get_null", "vector", "self", [] { vector_get(nullptr, 0); }},
    {"vector_get_empty", "vector", "self->size", [] { vector_get(Ints(0), 0); }},
    {"vector_get_index", "vector", "index < self->size", [] { vector_get(Ints(2), 2); }},
    {"vector_front", "vector", "self->size", [] { vector_front(Ints(0)); }},
    {"vector_back", "vector", "self->size", [] { vector_back(Ints(0)); }},
    {"vector_contains", "vector", "self", [] { vector_contains(nullptr, &kInt, Compare); }},
    {"vector_empty", "vector", "self", [] { vector_empty(nullptr); }},
    {"vector_size", "vector", "self", [] { vector_size(nullptr); }},
    {"vector_reserve", "vector", "self", [] { vector_reserve(nullptr, 4); }},
    {"vector_capacity", "vector", "self", [] { vector_capacity(nullptr); }},
    {"vector_shrink", "vector", "self", [] { vector_shrink(nullptr); }},
    {"vector_clear", "vector", "self", [] { vector_clear(nullptr); }},
    {"vector_set_empty", "vector", "self->size", [] { vector_set(Ints(0), 0, &kInt); }},
    {"vector_set_index", "vector", "index < self->size", [] { vector_set(Ints(1), 1, &kInt); }},
    {"vector_insert", "vector", "index <= self->size", [] { vector_insert(Ints(1), 2, &kInt); }},
    {"vector_push_back", "vector", "self", [] { vector_push_back(nullptr, &kInt); }},
    {"vector_erase_range_first", "vector", "first < self->size",
     [] { vector_erase_range(Ints(3), 3, 3); }},
    {"vector_erase_range_last", "vector", "last < self->size+1",
     [] { vector_erase_range(Ints(3), 0, 4); }},
    {"vector_erase_range_order", "vector", "first < last",
     [] { vector_erase_range(Ints(3), 2, 1); }},
    {"vector_erase", "vector", "index < self->size", [] { vector_erase(Ints(1), 1); }},
    {"vector_pop_back", "vector", "self->size", [] { vector_pop_back(Ints(0)); }},
    {"vector_resize", "vector", "self", [] { vector_resize(nullptr, 1); }},
    {"vector_push_back_data_data", "vector", "data",
     [] { vector_push_back_data(Ints(1), nullptr, 1); }},
    {"vector_push_back_data_count", "vector", "count",
     [] { vector_push_back_data(Ints(1), &kInt, 0); }},
    {"vector_insert_data_index", "vector", "index <= self->size",
     [] { vector_insert_data(Ints(1), 2, &kInt, 1); }},
    {"vector_insert_data_count", "vector", "count",
     [] { vector_insert_data(Ints(1), 0, &kInt, 0); }},
    {"vector_sort", "vector", "self->size", [] { vector_sort(Ints(0), Compare); }},

    // vertex attributes and vertex buffers
    {"vertex_attribute_new", "vertex-attribute", "size > 0",
     [] { vertex_attribute_new("a", 0, GL_FLOAT, GL_FALSE, 0, nullptr); }},
    {"vertex_attribute_delete", "vertex-attribute", "self",
     [] { vertex_attribute_delete(nullptr); }},
    {"vertex_buffer_delete", "vertex-buffer", "self", [] { vertex_buffer_delete(nullptr); }},
    {"vertex_buffer_format", "vertex-buffer", "self", [] { vertex_buffer_format(nullptr); }},
    {"vertex_buffer_size", "vertex-buffer", "self", [] { vertex_buffer_size(nullptr); }},
    {"vertex_buffer_print", "vertex-buffer", "self", [] { vertex_buffer_print(nullptr); }},
    {"vertex_buffer_clear", "vertex-buffer", "self", [] { vertex_buffer_clear(nullptr); }},
    {"vertex_buffer_render_item", "vertex-buffer", "index < vector_size( self->items )",
     [] { vertex_buffer_render_item(Buffer(3, 3), 0); }},
    {"vertex_buffer_push_back_indices", "vertex-buffer", "self",
     [] { vertex_buffer_push_back_indices(nullptr, kIndices, 1); }},
    {"vertex_buffer_push_back_vertices", "vertex-buffer", "self",
     [] { vertex_buffer_push_back_vertices(nullptr, kFloats, 1); }},
    {"vertex_buffer_insert_indices", "vertex-buffer", "index < self->indices->size+1",
     [] { vertex_buffer_insert_indices(Buffer(3, 3), 4, kIndices, 1); }},
    {"vertex_buffer_insert_vertices", "vertex-buffer", "index < self->vertices->size+1",
     [] { vertex_buffer_insert_vertices(Buffer(3, 3), 4, kFloats, 1); }},
    {"vertex_buffer_erase_indices_first", "vertex-buffer", "first < self->indices->size",
     [] { vertex_buffer_erase_indices(Buffer(3, 3), 3, 3); }},
    {"vertex_buffer_erase_indices_last", "vertex-buffer", "(last) <= self->indices->size",
     [] { vertex_buffer_erase_indices(Buffer(3, 3), 0, 4); }},
    {"vertex_buffer_erase_vertices_first", "vertex-buffer", "first < self->vertices->size",
     [] { vertex_buffer_erase_vertices(Buffer(3, 3), 3, 3); }},
    {"vertex_buffer_erase_vertices_last", "vertex-buffer", "last <= self->vertices->size",
     [] { vertex_buffer_erase_vertices(Buffer(3, 3), 0, 4); }},
    {"vertex_buffer_erase_vertices_order", "vertex-buffer", "last > first",
     [] { vertex_buffer_erase_vertices(Buffer(3, 3), 2, 2); }},
    {"vertex_buffer_insert_vertices_null", "vertex-buffer", "vertices",
     [] { vertex_buffer_insert(Buffer(0, 0), 0, nullptr, 1, kIndices, 1); }},
    {"vertex_buffer_insert_indices_null", "vertex-buffer", "indices",
     [] { vertex_buffer_insert(Buffer(0, 0), 0, kFloats, 1, nullptr, 1); }},
    {"vertex_buffer_push_back_no_vertices", "vector", "count",
     [] { vertex_buffer_push_back(Buffer(0, 0), kFloats, 0, kIndices, 1); }},
    {"vertex_buffer_push_back_no_indices", "vector", "count",
     [] { vertex_buffer_push_back(Buffer(0, 0), kFloats, 1, kIndices, 0); }},
    {"vertex_buffer_erase", "vertex-buffer", "index < vector_size( self->items )",
     [] { vertex_buffer_erase(Buffer(3, 3), 0); }},

    // texture atlas
    {"texture_atlas_new", "texture-atlas", "(depth == 1) || (depth == 3) || (depth == 4)",
     [] { texture_atlas_new(16, 16, 2); }},
    {"texture_atlas_delete", "texture-atlas", "self", [] { texture_atlas_delete(nullptr); }},
    {"texture_atlas_get_region", "texture-atlas", "self",
     [] { texture_atlas_get_region(nullptr, 1, 1); }},
    {"texture_atlas_clear", "texture-atlas", "self", [] { texture_atlas_clear(nullptr); }},
    {"texture_atlas_upload", "texture-atlas", "self", [] { texture_atlas_upload(nullptr); }},
    {"texture_atlas_fit", "texture-atlas", "self", [] { texture_atlas_fit(nullptr, 0, 1, 1); }},
    {"texture_atlas_merge", "texture-atlas", "self", [] { texture_atlas_merge(nullptr); }},
    {"texture_atlas_set_region_x", "texture-atlas", "x > 0",
     [] { texture_atlas_set_region(texture_atlas_new(16, 16, 1), 0, 1, 1, 1, kPixels, 0); }},
    {"texture_atlas_set_region_y", "texture-atlas", "y > 0",
     [] { texture_atlas_set_region(texture_atlas_new(16, 16, 1), 1, 0, 1, 1, kPixels, 0); }},
    {"texture_atlas_set_region_x_border", "texture-atlas", "x < (self->width-1)",
     [] { texture_atlas_set_region(texture_atlas_new(16, 16, 1), 15, 1, 0, 1, kPixels, 0); }},
    {"texture_atlas_set_region_width", "texture-atlas", "(x + width) <= (self->width-1)",
     [] { texture_atlas_set_region(texture_atlas_new(16, 16, 1), 14, 1, 2, 1, kPixels, 0); }},
    {"texture_atlas_set_region_y_border", "texture-atlas", "y < (self->height-1)",
     [] { texture_atlas_set_region(texture_atlas_new(16, 16, 1), 1, 15, 1, 0, kPixels, 0); }},
    {"texture_atlas_set_region_height", "texture-atlas", "(y + height) <= (self->height-1)",
     [] { texture_atlas_set_region(texture_atlas_new(16, 16, 1), 1, 14, 1, 2, kPixels, 0); }},

    // texture font (the checks come before any FreeType or GL call)
    {"texture_font_new_filename", "texture-font", "filename",
     [] { texture_font_new(nullptr, nullptr, 12); }},
    {"texture_font_new_size", "texture-font", "size",
     [] { texture_font_new(nullptr, "vellumar_fonts/VeraMono.ttf", 0); }},
    {"texture_font_delete", "texture-font", "self", [] { texture_font_delete(nullptr); }},
    {"texture_font_get_glyph", "texture-font", "self",
     [] { texture_font_get_glyph(nullptr, L'a'); }},
    {"texture_font_get_glyph_filename", "texture-font", "self->filename",
     [] { texture_font_get_glyph(BareFont(nullptr, texture_atlas_new(16, 16, 1)), L'a'); }},
    {"texture_font_get_glyph_atlas", "texture-font", "self->atlas",
     [] { texture_font_get_glyph(BareFont("x.ttf", nullptr), L'a'); }},
    {"texture_font_load_glyphs", "texture-font", "self",
     [] { texture_font_load_glyphs(nullptr, L"a"); }},
    {"texture_font_load_glyphs_charcodes", "texture-font", "charcodes",
     [] { texture_font_load_glyphs(BareFont("x.ttf", nullptr), nullptr); }},
    {"texture_font_load_face_library", "texture-font", "library",
     [] {
         // Left unset because only its address is passed; the call must abort on the null library
         // before it touches the face.
         FT_Face face;
         texture_font_load_face(nullptr, "x.ttf", 12, &face);
     }},
    {"texture_font_load_face_filename", "texture-font", "filename",
     [] {
         // The handle is never initialised. Its address is non-null, which gets the call past the
         // library check and on to the file name.
         FT_Library library;
         FT_Face face;
         texture_font_load_face(&library, nullptr, 12, &face);
     }},
    {"texture_font_load_face_size", "texture-font", "size",
     [] {
         // Library and file name both pass here, so the zero size is what stops the call. FreeType
         // must not have been reached by then, since this handle is not a real library.
         FT_Library library;
         FT_Face face;
         texture_font_load_face(&library, "x.ttf", 0, &face);
     }},
    {"texture_font_generate_kerning", "texture-font", "self",
     [] { texture_font_generate_kerning(nullptr); }},
    {"texture_glyph_delete", "texture-font", "self", [] { texture_glyph_delete(nullptr); }},
    {"texture_glyph_get_kerning", "texture-font", "self",
     [] { texture_glyph_get_kerning(nullptr, L'a'); }},

    // mat4
    {"mat4_set_identity", "mat4", "self", [] { mat4_set_identity(nullptr); }},
    {"mat4_set_zero", "mat4", "self", [] { mat4_set_zero(nullptr); }},
    {"mat4_multiply_self", "mat4", "self", [] { mat4 m = {}; mat4_multiply(nullptr, &m); }},
    {"mat4_multiply_other", "mat4", "other", [] { mat4 m = {}; mat4_multiply(&m, nullptr); }},
    {"mat4_set_rotation", "mat4", "self", [] { mat4_set_rotation(nullptr, 1, 0, 0, 1); }},
    {"mat4_translate", "mat4", "self", [] { mat4_translate(nullptr, 1, 0, 0); }},
    {"mat4_set_orthographic_lr", "mat4", "right != left",
     [] { mat4 m = {}; mat4_set_orthographic(&m, 1, 1, 0, 1, 0, 1); }},
    {"mat4_set_orthographic_bt", "mat4", "bottom != top",
     [] { mat4 m = {}; mat4_set_orthographic(&m, 0, 1, 2, 2, 0, 1); }},
    {"mat4_set_orthographic_nf", "mat4", "znear != zfar",
     [] { mat4 m = {}; mat4_set_orthographic(&m, 0, 1, 0, 1, 3, 3); }},
    {"mat4_set_frustum_lr", "mat4", "right != left",
     [] { mat4 m = {}; mat4_set_frustum(&m, 1, 1, 0, 1, 1, 2); }},
    {"mat4_set_frustum_bt", "mat4", "bottom != top",
     [] { mat4 m = {}; mat4_set_frustum(&m, 0, 1, 2, 2, 1, 2); }},
    {"mat4_set_frustum_nf", "mat4", "znear != zfar",
     [] { mat4 m = {}; mat4_set_frustum(&m, 0, 1, 0, 1, 3, 3); }},
    {"mat4_set_perspective", "mat4", "znear != zfar",
     [] { mat4 m = {}; mat4_set_perspective(&m, 60, 1, 3, 3); }},
};

// The report reads "<path>/<file>.cpp:<line>: <function>: Assertion `<expr>' failed."
std::string ReportPattern(const Precondition& p)
{
    // The expressions are full of characters that mean something in a regular expression, so each
    // of those gets a backslash: "last < self->size+1" becomes "last < self->size\+1". Unescaped,
    // the plus would mean "one or more e" and the real report would not match.
    std::string escaped;
    for (const char* c = p.expression; *c; ++c) {
        // strchr also finds the string's closing zero, but the loop ends before such a character
        // gets here.
        if (strchr("\\.[](){}*+?|^$", *c)) escaped += '\\';
        escaped += *c;
    }
    // The pattern is searched for, not anchored, so whatever precedes "/toolkit/" may differ
    // between builds. The quotes around the expression pin it at both ends: "self" does not match
    // a report about "self->size". The line number is left open so that edits to the toolkit's
    // sources do not break the rows.
    return std::string("/toolkit/") + p.file + "\\.cpp:[0-9]+: .*Assertion `" + escaped +
           "' failed";
}

// Adds nothing to the base class; it gives the suite its name and the test body its GetParam.
class ToolkitPrecondition : public ::testing::TestWithParam<Precondition> {};

TEST_P(ToolkitPrecondition, AbortsWithTheExpression)
{
    // The call runs in a child process, so its abort does not end the test program. It passes if
    // the child dies and its error output holds the pattern; a call that returns, or dies with
    // another message, fails.
    EXPECT_DEATH(GetParam().violate(), ReportPattern(GetParam()));
}

// Makes one test per row, so a single row can be run or filtered by name, as in
// All/ToolkitPrecondition.AbortsWithTheExpression/vector_new.
INSTANTIATE_TEST_SUITE_P(All, ToolkitPrecondition, ::testing::ValuesIn(kPreconditions),
                         [](const ::testing::TestParamInfo<Precondition>& info) {
                             // Without this the tests would be numbered, and adding a row in the
                             // middle would shift the names of those after it.
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

// Storage that can never be had is reported like any allocation failure.
TEST(ToolkitOutOfMemory, ReportsTheLineAndExitsWithStatusOne)
{
    // With 4-byte ints and a 64-bit size_t the byte count does not fit, and even wrapped round it
    // is 2^64 - 4, so no allocator can meet it. An ordinary exit with status 1 is expected here,
    // not the abort of a failed assertion, and the anchors allow nothing else in the error output.
    EXPECT_EXIT(vector_reserve(Ints(1), SIZE_MAX / 2), ::testing::ExitedWithCode(1),
                "^line [0-9]+: No more memory for allocating data\n$");
    // The same for growing by size. A third is chosen well: four times it wraps to about 6.1e18
    // bytes, still far too much, where a quarter of the range plus one would wrap to a tiny
    // request that succeeds.
    EXPECT_EXIT(vector_resize(Ints(1), SIZE_MAX / 3), ::testing::ExitedWithCode(1),
                "^line [0-9]+: No more memory for allocating data\n$");
}

}  // namespace
