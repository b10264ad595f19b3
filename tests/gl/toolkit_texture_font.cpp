// Texture fonts in a real GL context with the console's faces: the solid
// glyph, glyph metrics and bitmaps against FreeType queried directly,
// kerning, outlines, the LCD path, a full atlas and a missing font file.
#include "toolkit/texture-font.h"

#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

#include <GL/glew.h>
#include FT_ADVANCES_H
#include FT_LCD_FILTER_H

#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The console's fonts as the build copies them, or the system's originals.
std::string FontPath(const char* name, const char* system)
{
    // The path is relative and is looked up while the constants below are initialized, before
    // main, so the working directory at program start decides which copy is used.
    std::string copy = std::string("vellumar_fonts/") + name;
    return access(copy.c_str(), R_OK) == 0 ? copy : std::string(system);
}
const std::string kVeraMono =
    FontPath("VeraMono.ttf", "/usr/share/fonts/truetype/ttf-bitstream-vera/VeraMono.ttf");
const std::string kTerm = FontPath("term.ttf", "/usr/share/fonts/truetype/3270/3270-Regular.ttf");
// Vera Mono has no kerning; its proportional sibling does.
const std::string kVera = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";

// A face opened directly, set up as texture fonts describe it.
struct DirectFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // Opens the face at 72 dpi vertically, where a point is a pixel, and at 64 times that
    // horizontally; the matrix then scales x back. Glyph bitmaps compared with the atlas depend on
    // the same set-up on both sides.
    DirectFace(const std::string& path, float size)
    {
        FT_Init_FreeType(&library);
        EXPECT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0) << path;
        // Sizes are in 64ths of a point, so 23 becomes 1472; the zero height means the same as the
        // width.
        FT_Set_Char_Size(face, (FT_F26Dot6)(size * 64), 0, 72 * 64, 72);
        // Matrix entries are 16.16 fixed point: 0x10000 is 1, so the x entry is 1/64 and cancels
        // the 64-fold horizontal resolution.
        FT_Matrix squeeze = {0x10000 / 64, 0, 0, 0x10000};
        FT_Set_Transform(face, &squeeze, nullptr);
    }
    // The face goes before the library, because closing the library also frees the faces still
    // open in it.
    ~DirectFace()
    {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    // Returns the face's single glyph slot, which the next load overwrites, so a caller must
    // compare or copy the bitmap before rendering another character.
    FT_GlyphSlot Render(wchar_t c, FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT)
    {
        EXPECT_EQ(FT_Load_Glyph(face, FT_Get_Char_Index(face, (FT_ULong)c), flags), 0);
        return face->glyph;
    }
    // Design advance in pixels at `size`.
    float Advance(wchar_t c, float size)
    {
        // With FT_LOAD_NO_SCALE the advance comes in font units, free of hinting and of the
        // transform. For example, 1024 units in an em of 2048 at size 23 make 11.5 pixels.
        FT_Fixed units = 0;
        FT_Get_Advance(face, FT_Get_Char_Index(face, (FT_ULong)c), FT_LOAD_NO_SCALE, &units);
        return units * size / face->units_per_EM;
    }
};

int RegionX(const texture_font_t* f, const texture_glyph_t* g)
{
    // Texture coordinates are fractions of the atlas; rounding removes the float error, so 3/512
    // of 512 gives column 3 exactly.
    return (int)std::lround(g->s0 * f->atlas->width);
}
int RegionY(const texture_font_t* f, const texture_glyph_t* g)
{
    return (int)std::lround(g->t0 * f->atlas->height);
}

// The glyph's w x h block of the atlas image, row by row.
std::vector<unsigned char> AtlasBlock(const texture_font_t* f, const texture_glyph_t* g,
                                      size_t w, size_t h)
{
    const texture_atlas_t* a = f->atlas;
    std::vector<unsigned char> block;
    for (size_t y = 0; y < h; ++y) {
        // Rows and columns count texels and depth is the bytes in each. In an atlas 512 wide with
        // depth 1, row 1 of a glyph at column 8, row 1 starts at byte (1 + 1) * 512 + 8 = 1032.
        const unsigned char* row =
            a->data + ((RegionY(f, g) + y) * a->width + RegionX(f, g)) * a->depth;
        block.insert(block.end(), row, row + w * a->depth);
    }
    return block;
}

// Copies the bitmap without its row padding: pitch steps from row to row, while width bytes are
// taken from each. This fits bitmaps with one byte a pixel.
std::vector<unsigned char> BitmapRows(const FT_Bitmap& b)
{
    std::vector<unsigned char> rows;
    for (unsigned y = 0; y < b.rows; ++y)
        rows.insert(rows.end(), b.buffer + y * b.pitch, b.buffer + y * b.pitch + b.width);
    return rows;
}

// The solid glyph counts too, so a font with one loaded character normally gives 2.
size_t GlyphCount(const texture_font_t* f) { return vector_size(f->glyphs); }

// Atlases and fonts made through the helpers are recorded here and deleted after each test, also
// when an ASSERT leaves the test early.
class ToolkitTextureFont : public ::testing::Test {
protected:
    // One GL context serves the whole suite, so texture bindings and pixel store settings carry
    // over from test to test; tests set what they read with.
    static void SetUpTestSuite() { ASSERT_TRUE(CreateTestGLContext(64, 64)); }
    void TearDown() override
    {
        // Each font holds a pointer to its atlas, so the fonts go first and none outlives the
        // atlas it points to.
        for (texture_font_t* f : fonts) texture_font_delete(f);
        for (texture_atlas_t* a : atlases) texture_atlas_delete(a);
    }
    texture_atlas_t* Atlas(size_t w, size_t h, size_t depth = 1)
    {
        atlases.push_back(texture_atlas_new(w, h, depth));
        return atlases.back();
    }
    texture_font_t* Font(texture_atlas_t* atlas, const std::string& path, float size)
    {
        fonts.push_back(texture_font_new(atlas, path.c_str(), size));
        return fonts.back();
    }
    std::vector<texture_atlas_t*> atlases;
    std::vector<texture_font_t*> fonts;
};

// Pins down where the solid glyph lies in the atlas, which the later counts of glyphs and used
// texels build on.
TEST_F(ToolkitTextureFont, NewFontHoldsOnlyTheSolidGlyph)
{
    texture_atlas_t* atlas = Atlas(512, 512);
    texture_font_t* font = Font(atlas, kTerm, 40);
    ASSERT_EQ(GlyphCount(font), 1u);
    texture_glyph_t* solid = texture_font_get_glyph(font, -1);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->charcode, (wchar_t)-1);
    // The coordinates enclose the single texel 3, whose neighbours 2 and 4 are filled as well, so
    // linear filtering inside it reads nothing but full coverage.
    EXPECT_FLOAT_EQ(solid->s0, 3.f / 512);
    EXPECT_FLOAT_EQ(solid->t0, 3.f / 512);
    EXPECT_FLOAT_EQ(solid->s1, 4.f / 512);
    EXPECT_FLOAT_EQ(solid->t1, 4.f / 512);
    EXPECT_EQ(solid->width, 0u);
    EXPECT_EQ(solid->advance_x, 0.f);
    // The region takes 5 x 5 = 25 texels although the filled block is 4 x 4; the spare column and
    // row keep the neighbours apart.
    EXPECT_EQ(atlas->used, 25u);  // the region {1, 1, 5, 5}
    // Looks one texel before the block and two past it, so a fill that is shifted or too large
    // shows up.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const bool block = x >= 1 && x <= 4 && y >= 1 && y <= 4;
            EXPECT_EQ(atlas->data[y * 512 + x], block ? 255 : 0) << x << "," << y;
        }
    // Where wchar_t has 32 bits, 0xFFFF and (wchar_t)-1 are different values, and both must find
    // the solid glyph.
    EXPECT_EQ(texture_font_get_glyph(font, (wchar_t)0xFFFF), solid);  // 16-bit -1
    EXPECT_EQ(texture_glyph_get_kerning(solid, L'A'), 0.f);

    // The next font's solid glyph goes right beside it.
    texture_font_t* bold = Font(atlas, kVeraMono, 23);
    texture_glyph_t* next = texture_font_get_glyph(bold, -1);
    // The second region starts at column 1 + 5 = 6, and its middle texel lies 2 further, at 8.
    EXPECT_FLOAT_EQ(next->s0, 8.f / 512);
    EXPECT_FLOAT_EQ(next->t0, 3.f / 512);
}

TEST_F(ToolkitTextureFont, FontMetricsAndUnderlineClamps)
{
    texture_atlas_t* atlas = Atlas(512, 512);
    // The small sizes meet the clamps on the underline, the large one the unclamped values.
    for (float size : {13.f, 23.f, 400.f}) {
        texture_font_t* font = Font(atlas, kVeraMono, size);
        DirectFace direct(kVeraMono, size);
        const FT_Face face = direct.face;
        const float scale = size / face->units_per_EM;
        // The tolerance is a little over one step of FreeType's 26.6 fixed point, 1/64 = 0.0156.
        EXPECT_NEAR(font->ascender, face->ascender * scale, 0.02f) << size;
        EXPECT_NEAR(font->descender, face->descender * scale, 0.02f) << size;
        EXPECT_NEAR(font->height, face->height * scale, 0.02f) << size;
        // The descender is negative, so adding it takes off the depth below the baseline: height
        // 27, ascender 21 and descender -5 leave a gap of 1.
        EXPECT_FLOAT_EQ(font->linegap, font->height - font->ascender + font->descender);

        const float position = std::round(face->underline_position / 4096.f * size);
        const float thickness = std::round(face->underline_thickness / 4096.f * size);
        // Positions are negative below the baseline, so the minimum keeps the line at least 2
        // pixels down: -1 becomes -2, while -5 stays.
        EXPECT_EQ(font->underline_position, std::min(position, -2.f)) << size;
        EXPECT_EQ(font->underline_thickness, std::max(thickness, 1.f)) << size;
    }
    // The large size is not clamped, so the formula itself is checked too.
    EXPECT_LT(fonts.back()->underline_position, -2.f);
    EXPECT_GT(fonts.back()->underline_thickness, 1.f);
}

// Renders each character a second time through FreeType and compares size, placement, advance and
// every texel with what the font stored.
TEST_F(ToolkitTextureFont, GlyphsMatchFreeTypeAndSitInTheAtlas)
{
    texture_atlas_t* atlas = Atlas(512, 512);
    for (const auto& [path, size] : {std::pair{kVeraMono, 23.f}, std::pair{kTerm, 40.f}}) {
        texture_font_t* font = Font(atlas, path, size);
        DirectFace direct(path, size);
        for (wchar_t c : std::wstring(L"Ag.W|")) {
            // Taken before the request, so the difference below is the space of this glyph alone.
            const size_t used = atlas->used;
            texture_glyph_t* glyph = texture_font_get_glyph(font, c);
            ASSERT_NE(glyph, nullptr);
            // The region has one spare column and one spare row.
            EXPECT_EQ(atlas->used - used, (glyph->width + 1) * (glyph->height + 1)) << (char)c;
            EXPECT_EQ(glyph->charcode, c);
            // The slot stays valid until the next Render, which comes in the next round, after all
            // comparisons.
            const FT_GlyphSlot slot = direct.Render(c);
            EXPECT_EQ(glyph->width, slot->bitmap.width) << (char)c;
            EXPECT_EQ(glyph->height, slot->bitmap.rows) << (char)c;
            EXPECT_EQ(glyph->offset_x, slot->bitmap_left) << (char)c;
            EXPECT_EQ(glyph->offset_y, slot->bitmap_top) << (char)c;
            EXPECT_NEAR(glyph->advance_x, direct.Advance(c, size), 1.f / 32) << (char)c;
            EXPECT_EQ(glyph->advance_y, 0.f);
            // The coordinates span the glyph itself and leave out the spare column and row.
            EXPECT_FLOAT_EQ(glyph->s1 - glyph->s0, glyph->width / 512.f);
            EXPECT_FLOAT_EQ(glyph->t1 - glyph->t0, glyph->height / 512.f);
            EXPECT_EQ(AtlasBlock(font, glyph, glyph->width, glyph->height),
                      BitmapRows(slot->bitmap))
                << (char)c;
            // The spare column and row stay empty.
            const std::vector<unsigned char> spare =
                AtlasBlock(font, glyph, glyph->width + 1, glyph->height + 1);
            // The block read here is width + 1 wide, so column width is the spare one; the next
            // loop checks the spare row at index height.
            for (size_t y = 0; y <= glyph->height; ++y)
                EXPECT_EQ(spare[y * (glyph->width + 1) + glyph->width], 0);
            for (size_t x = 0; x <= glyph->width; ++x)
                EXPECT_EQ(spare[glyph->height * (glyph->width + 1) + x], 0);
        }
    }
}

// Follows one font through a repeated lookup, an empty glyph, a code above 16 bits and a direct
// load, counting glyphs and used texels on the way.
TEST_F(ToolkitTextureFont, GlyphsAreMadeOnceAndUploaded)
{
    texture_atlas_t* atlas = Atlas(512, 512);
    texture_font_t* font = Font(atlas, kVeraMono, 23);
    texture_glyph_t* a = texture_font_get_glyph(font, L'a');
    ASSERT_NE(a, nullptr);
    const size_t used = atlas->used;
    // A repeated request must return the same pointer and take no more room; the count of 2 is the
    // solid glyph and a.
    EXPECT_EQ(texture_font_get_glyph(font, L'a'), a);
    EXPECT_EQ(GlyphCount(font), 2u);
    EXPECT_EQ(atlas->used, used);

    // The batch uploaded the whole image.
    ASSERT_NE(atlas->id, 0u);
    std::vector<unsigned char> texels(512 * 512);
    glBindTexture(GL_TEXTURE_2D, atlas->id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), atlas->data));

    // A space has an empty bitmap: a 1 x 1 region, no size, an advance.
    texture_glyph_t* space = texture_font_get_glyph(font, L' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->width, 0u);
    EXPECT_EQ(space->height, 0u);
    // With no width and height the region is (0 + 1) * (0 + 1) = 1 texel.
    EXPECT_EQ(atlas->used, used + 1);
    // The temporary face lives to the end of the full expression, long enough for Advance to read
    // from it.
    EXPECT_NEAR(space->advance_x, DirectFace(kVeraMono, 23).Advance(L' ', 23), 1.f / 32);

    // A code beyond 16 bits is looked up like any other (the face's
    // missing-glyph box here).
    texture_glyph_t* wide = texture_font_get_glyph(font, (wchar_t)0x1F600);
    ASSERT_NE(wide, nullptr);
    // The glyph keeps the code that was asked for, not one cut to 16 bits, so a later lookup can
    // match it.
    EXPECT_EQ(wide->charcode, (wchar_t)0x1F600);

    // load_glyphs loads what it is given, present or not, and counts misses.
    EXPECT_EQ(texture_font_load_glyphs(font, L"xyx"), 0u);
    // The seven are the solid glyph, a, the space, the wide code, and then x, y and x again, since
    // load_glyphs does not look for a glyph already there.
    EXPECT_EQ(GlyphCount(font), 7u);
}

// A request for character 0 must return null without starting a batch. As a batch could leave the
// glyph count unchanged, its side effects on kerning and texture are watched too.
TEST_F(ToolkitTextureFont, CharacterZeroIsNoGlyphAndChangesNothing)
{
    texture_atlas_t* atlas = Atlas(512, 512);
    texture_font_t* font = Font(atlas, kVera, 23);
    ASSERT_NE(texture_font_get_glyph(font, L'A'), nullptr);
    texture_glyph_t* v = texture_font_get_glyph(font, L'V');
    ASSERT_NE(v, nullptr);
    // The list must hold something before it is cleared, or a rebuild would go unnoticed; A is
    // loaded before V to provide the pair.
    ASSERT_NE(vector_size(v->kerning), 0u) << "Vera kerns A-V";

    // Marks that a new batch would undo: an emptied kerning list (rebuilt by
    // every batch) and a texel of the texture that differs from the atlas
    // image (re-specified by every upload).
    vector_clear(v->kerning);
    ASSERT_NE(atlas->id, 0u);
    const unsigned char mark = 77;
    glBindTexture(GL_TEXTURE_2D, atlas->id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The mark goes into the last texel of the texture and not into atlas->data, so any upload of
    // the image would overwrite it.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 511, 511, 1, 1, GL_ALPHA, GL_UNSIGNED_BYTE, &mark);
    const size_t used = atlas->used;
    const std::vector<unsigned char> image(atlas->data, atlas->data + 512 * 512);

    testing::internal::CaptureStderr();
    EXPECT_EQ(texture_font_get_glyph(font, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The three are the solid glyph, A and V.
    EXPECT_EQ(GlyphCount(font), 3u);
    EXPECT_EQ(vector_size(v->kerning), 0u) << "kerning was rebuilt";
    EXPECT_EQ(atlas->used, used);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), atlas->data));
    std::vector<unsigned char> texels(512 * 512);
    glBindTexture(GL_TEXTURE_2D, atlas->id);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(texels[511 * 512 + 511], mark) << "the atlas was uploaded";

    // A font without any glyph (its file is missing) has nothing to return
    // either, and reports nothing.
    testing::internal::CaptureStderr();
    texture_font_t* empty = Font(Atlas(64, 64), "vellumar_fonts/no-such-font.ttf", 20);
    // Drops the report about the missing file made on creation, so the next capture holds the
    // output of the request alone.
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(GlyphCount(empty), 0u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(texture_font_get_glyph(empty, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(GlyphCount(empty), 0u);
}

// Kerning is stored with the right-hand glyph, for each left-hand character loaded in the same
// font, so a list has to grow when a later batch brings in new partners.
TEST_F(ToolkitTextureFont, KerningListsFollowEveryBatch)
{
    texture_atlas_t* atlas = Atlas(512, 512);
    texture_font_t* font = Font(atlas, kVera, 23);
    DirectFace direct(kVera, 23);
    // Computes a pair's kerning from unscaled font units, so no rounding to whole pixels enters:
    // -200 units in an em of 2048 at size 23 make about -2.25 pixels.
    auto expected = [&](wchar_t prev, wchar_t cur) {
        FT_Vector units;
        FT_Get_Kerning(direct.face, FT_Get_Char_Index(direct.face, (FT_ULong)prev),
                       FT_Get_Char_Index(direct.face, (FT_ULong)cur), FT_KERNING_UNSCALED,
                       &units);
        return units.x * 23.f / direct.face->units_per_EM;
    };
    // The pair must kern by more than a pixel, or the zero expected before A is loaded would prove
    // nothing.
    ASSERT_LT(expected(L'A', L'V'), -1.f) << "Vera kerns A-V";

    texture_glyph_t* v = texture_font_get_glyph(font, L'V');
    EXPECT_EQ(texture_glyph_get_kerning(v, L'A'), 0.f);  // A not loaded yet
    ASSERT_NE(texture_font_get_glyph(font, L'A'), nullptr);
    ASSERT_NE(texture_font_get_glyph(font, L'o'), nullptr);
    // The pointer to V was taken before A and o were loaded, so this also shows that the existing
    // glyph's list was updated in place.
    EXPECT_NEAR(texture_glyph_get_kerning(v, L'A'), expected(L'A', L'V'), 0.02f);

    const std::wstring chars = L"AVoB";
    // All four characters are loaded before the loop, so its lookups find existing glyphs and the
    // 16 pairs are compared against complete lists.
    ASSERT_NE(texture_font_get_glyph(font, L'B'), nullptr);
    for (wchar_t cur : chars) {
        const texture_glyph_t* glyph = texture_font_get_glyph(font, cur);
        for (wchar_t prev : chars)
            EXPECT_NEAR(texture_glyph_get_kerning(glyph, prev), expected(prev, cur), 0.02f)
                << (char)prev << (char)cur;
        // Only non-zero pairs are kept, once each.
        EXPECT_LE(vector_size(glyph->kerning), chars.size());
        // The list is read directly, because texture_glyph_get_kerning returns 0 for a missing
        // pair and could not tell it from a stored zero.
        for (size_t i = 0; i < vector_size(glyph->kerning); ++i)
            EXPECT_NE(((const kerning_t*)vector_get(glyph->kerning, i))->kerning, 0.f);
    }

    // Vera Mono has no kerning at all.
    texture_font_t* mono = Font(atlas, kVeraMono, 23);
    // A is loaded first, so that V has a possible partner and its empty list means no kerning
    // rather than no pair.
    texture_font_get_glyph(mono, L'A');
    EXPECT_EQ(vector_size(texture_font_get_glyph(mono, L'V')->kerning), 0u);
}

// The outline settings on the font take part in the lookup: the same character under other
// settings is another glyph, and going back to the old settings finds the old one.
TEST_F(ToolkitTextureFont, OutlinesMakeNewGlyphsWithDifferentBitmaps)
{
    texture_atlas_t* atlas = Atlas(512, 512);
    texture_font_t* font = Font(atlas, kVeraMono, 40);
    texture_glyph_t* plain = texture_font_get_glyph(font, L'O');
    ASSERT_NE(plain, nullptr);

    std::vector<texture_glyph_t*> outlined;
    std::vector<std::vector<unsigned char>> bitmaps;
    for (int type = 1; type <= 3; ++type) {
        font->outline_type = type;
        font->outline_thickness = 2;
        texture_glyph_t* glyph = texture_font_get_glyph(font, L'O');
        ASSERT_NE(glyph, nullptr) << type;
        EXPECT_NE(glyph, plain);
        EXPECT_EQ(glyph->outline_type, type);
        EXPECT_EQ(glyph->outline_thickness, 2.f);
        // Asking again under unchanged settings must find the glyph just made, not add another.
        EXPECT_EQ(texture_font_get_glyph(font, L'O'), glyph);
        outlined.push_back(glyph);
        bitmaps.push_back(AtlasBlock(font, glyph, glyph->width, glyph->height));
    }
    // A stroke of radius 2 widens the outline and the outer border by about
    // 2 pixels a side; the inner border stays within the glyph.
    EXPECT_GE(outlined[0]->width, plain->width + 3);
    // For a plain glyph 20 pixels wide, 2 more on each side give about 24; the limit of 3 leaves a
    // pixel for rounding.
    EXPECT_GE(outlined[1]->width, plain->width + 3);
    EXPECT_LE(outlined[2]->width, plain->width + 1);
    EXPECT_NE(bitmaps[0], bitmaps[1]);
    EXPECT_NE(bitmaps[1], bitmaps[2]);
    EXPECT_NE(bitmaps[0], bitmaps[2]);

    // Both settings return to their first values, so the plain glyph is found again by its
    // pointer.
    font->outline_type = 0;
    font->outline_thickness = 0;
    EXPECT_EQ(texture_font_get_glyph(font, L'O'), plain);
}

TEST_F(ToolkitTextureFont, LcdAtlasGetsSubpixelBitmaps)
{
    // A depth of 3 bytes makes the font render for LCD, with one byte for each subpixel.
    texture_atlas_t* atlas = Atlas(256, 256, 3);
    texture_font_t* font = Font(atlas, kVeraMono, 23);
    texture_glyph_t* glyph = texture_font_get_glyph(font, L'A');
    ASSERT_NE(glyph, nullptr);

    DirectFace direct(kVeraMono, 23);
    FT_Library_SetLcdFilter(direct.library, FT_LCD_FILTER_LIGHT);
    const unsigned char weights[5] = {16, 64, 112, 64, 16};
    // The weights are set after the filter, since choosing a filter loads its own weights and
    // would replace these.
    FT_Library_SetLcdFilterWeights(direct.library, (unsigned char*)weights);
    const FT_GlyphSlot slot =
        direct.Render(L'A', FT_LOAD_RENDER | FT_LOAD_FORCE_AUTOHINT | FT_LOAD_TARGET_LCD);
    // An LCD bitmap counts its width in subpixels, three to a pixel: 39 become 13.
    EXPECT_EQ(glyph->width, slot->bitmap.width / 3);
    EXPECT_EQ(glyph->height, slot->bitmap.rows);
    std::vector<unsigned char> expected;
    // Takes width * 3 bytes from each row and steps by pitch, which drops the padding at the row
    // ends.
    for (unsigned y = 0; y < slot->bitmap.rows; ++y)
        expected.insert(expected.end(), slot->bitmap.buffer + y * slot->bitmap.pitch,
                        slot->bitmap.buffer + y * slot->bitmap.pitch + glyph->width * 3);
    EXPECT_EQ(AtlasBlock(font, glyph, glyph->width, glyph->height), expected);
}

TEST_F(ToolkitTextureFont, FullAtlasYieldsNoGlyph)
{
    // The 40 x 40 texels hold the solid glyph and a few letters of this size, so the loop below
    // soon runs out of room.
    texture_atlas_t* atlas = Atlas(40, 40);
    texture_font_t* font = Font(atlas, kVeraMono, 23);
    ASSERT_EQ(GlyphCount(font), 1u);
    texture_glyph_t* first = texture_font_get_glyph(font, L'M');
    ASSERT_NE(first, nullptr);

    std::string messages;
    texture_glyph_t* glyph = first;
    size_t before = 0;  // the glyph count before the last request
    // Asks for new letters until one comes back null; if all up to Z fit, glyph is still set and
    // the ASSERT after the loop fails.
    for (wchar_t c = L'N'; glyph && c <= L'Z'; ++c) {
        before = GlyphCount(font);
        // Each request is captured separately, so messages ends up with the output of the failing
        // one alone.
        testing::internal::CaptureStderr();
        glyph = texture_font_get_glyph(font, c);
        messages = testing::internal::GetCapturedStderr();
        if (glyph) {
            EXPECT_EQ(GlyphCount(font), before + 1);
        }
    }
    ASSERT_EQ(glyph, nullptr) << "the atlas never filled";
    // The pattern must match the entire output, so the message appears exactly once; the line
    // number in it is left open.
    EXPECT_TRUE(testing::internal::RE::FullMatch(messages,
                                                 "Texture atlas is full \\(line [0-9]+\\)\n"))
        << messages;
    EXPECT_EQ(GlyphCount(font), before);  // the request that failed added nothing
    const size_t full = GlyphCount(font);
    testing::internal::CaptureStderr();
    // Q may have been loaded before the atlas filled up: then both calls return that glyph,
    // otherwise both return null. What is printed depends on the case, so it is captured and
    // dropped.
    EXPECT_EQ(texture_font_get_glyph(font, L'Q'), texture_font_get_glyph(font, L'Q'));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(GlyphCount(font), full);  // a failed load adds nothing
    EXPECT_EQ(texture_font_get_glyph(font, L'M'), first);  // earlier glyphs stay

    // Too small even for the solid glyph.
    testing::internal::CaptureStderr();
    // A 5 x 5 region starting at (1, 1) would reach index 5, the very last row and column of this
    // atlas.
    texture_font_t* tiny = Font(Atlas(6, 6), kVeraMono, 23);
    EXPECT_TRUE(testing::internal::RE::FullMatch(testing::internal::GetCapturedStderr(),
                                                 "Texture atlas is full \\(line [0-9]+\\)\n"));
    EXPECT_EQ(GlyphCount(tiny), 0u);
}

// The solid glyph needs no font file, so it can be had from a font whose file is missing, while
// any real character fails.
TEST_F(ToolkitTextureFont, MissingFontFileKeepsOnlyTheSolidGlyph)
{
    texture_atlas_t* atlas = Atlas(64, 64);
    // Code 0x01 is FreeType's error for a file that cannot be opened; the source line in the
    // report may vary.
    const char* report = "FT_Error \\(line [0-9]+, code 0x01\\) : cannot open resource\n";
    testing::internal::CaptureStderr();
    texture_font_t* font = Font(atlas, "vellumar_fonts/no-such-font.ttf", 20);
    EXPECT_TRUE(testing::internal::RE::FullMatch(testing::internal::GetCapturedStderr(), report));
    EXPECT_EQ(GlyphCount(font), 0u);
    EXPECT_EQ(font->height, 0.f);
    EXPECT_EQ(font->ascender, 0.f);
    EXPECT_EQ(font->descender, 0.f);

    testing::internal::CaptureStderr();
    // The same report comes again, since the request tries to open the file anew.
    EXPECT_EQ(texture_font_get_glyph(font, L'a'), nullptr);
    EXPECT_TRUE(testing::internal::RE::FullMatch(testing::internal::GetCapturedStderr(), report));

    // Creation left no glyph behind, so the solid one is made by this request, which raises the
    // count from 0 to 1.
    texture_glyph_t* solid = texture_font_get_glyph(font, -1);
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(GlyphCount(font), 1u);
    // Texel 3 is again the middle of a region at (1, 1), so the failed attempts took no room in
    // the atlas.
    EXPECT_FLOAT_EQ(solid->s0, 3.f / 64);
}

}  // namespace
