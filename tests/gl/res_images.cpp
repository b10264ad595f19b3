// Image textures in a real context: row order for both invert values (read
// back from the texture), every channel count, the "no image" name for an
// empty path, and unreadable files.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/image.h"
#include "tests/support/glcontext.h"

#include "tests/fixtures/res_stb_write.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Each colour band is 16 x 16, so the edge at row 16 falls on a border of JPEG's 8 x 8 blocks,
// even with halved chroma, and no block mixes the two colours.
const int W = 16, H = 32;  // blocks large enough for JPEG to keep flat colours

// A picture whose top half (the file's first rows) is red and bottom half blue,
// in the given channel count.
std::vector<unsigned char> TwoBands(int channels)
{
    std::vector<unsigned char> px((size_t)W * H * channels);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            // Rows are packed without padding, which is why the tests pass W * channels to the PNG
            // writer as the row stride.
            unsigned char* p = &px[((size_t)y * W + x) * channels];
            bool top = y < H / 2;
            // Alpha differs between the halves too (200 and 100), so a lost or replaced alpha
            // shows up in the channel test.
            unsigned char rgba[4] = {(unsigned char)(top ? 255 : 0), 0, (unsigned char)(top ? 0 : 255),
                                     (unsigned char)(top ? 200 : 100)};
            if (channels <= 2) rgba[0] = top ? 220 : 30;  // grey: light on top, dark below
            // Two channels mean grey plus alpha, so component 1 has to come from rgba[3] instead
            // of green: a top pixel becomes {220, 200}.
            for (int c = 0; c < channels; c++)
                p[c] = channels == 2 && c == 1 ? rgba[3] : rgba[c];
        }
    return px;
}

// The context comes first because the tests call GL straight away; a failed ASSERT here keeps the
// test body from running.
struct ImageTest : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        ASSERT_TRUE(CreateTestGLContext());
        // mkdtemp replaces the X's in place, so the name has to be a writable array.
        char name[] = "/tmp/res_imagesXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { (void)system(("rm -rf '" + dir + "'").c_str()); }
};

// The texture's level-0 rows as RGBA, row 0 first.
std::vector<unsigned char> ReadBack(GLuint tex, int* w, int* h)
{
    // The texture stays bound after the call, and the pack alignment stays at 1.
    glBindTexture(GL_TEXTURE_2D, tex);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, h);
    std::vector<unsigned char> px((size_t)*w * *h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A texture without an image reports 0 x 0. The read is then skipped and the result is empty,
    // so callers must check w and h before indexing it.
    if (!px.empty()) glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

TEST_F(ImageTest, RowOrderFollowsInvertForPngAndJpeg)
{
    std::vector<unsigned char> rgb = TwoBands(3);
    std::string png = dir + "/bands.png", jpg = dir + "/bands.jpg";
    ASSERT_TRUE(stbi_write_png(png.c_str(), W, H, 3, rgb.data(), W * 3));
    ASSERT_TRUE(stbi_write_jpg(jpg.c_str(), W, H, 3, rgb.data(), 95));

    // one_argument calls LoadTexture without an invert value, and its expected results are those
    // of invert 1, which pins the default.
    struct Case { std::string path; int invert; bool one_argument; bool red_first; };
    const Case cases[] = {
        {png, 0, false, true}, {png, 1, false, false}, {png, 1, true, false},
        {jpg, 0, false, true}, {jpg, 1, false, false}, {jpg, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " invert " + std::to_string(c.invert) + (c.one_argument ? " (one argument)" : ""));
        GLuint tex = c.one_argument ? LoadTexture(c.path.c_str()) : LoadTexture(c.path.c_str(), c.invert);
        // Neither 0 nor the "no image" name holds a picture, so stop before reading one back.
        ASSERT_NE(tex, 0u);
        ASSERT_NE(tex, NO_IMAGE_TEXTURE);
        int w = 0, h = 0;
        std::vector<unsigned char> px = ReadBack(tex, &w, &h);
        ASSERT_EQ(w, W);
        ASSERT_EQ(h, H);
        const unsigned char* first = &px[0];
        // The last texel of the last row: (31 * 16 + 15) * 4 = 2044, the start of the final four
        // bytes of 2048.
        const unsigned char* last = &px[((size_t)(H - 1) * W + W - 1) * 4];
        // With invert 0 the file's first row is texture row 0, so red comes first; with invert 1
        // the file's last row is there, so blue does.
        const unsigned char* red = c.red_first ? first : last;
        const unsigned char* blue = c.red_first ? last : first;
        // The margin is for JPEG, which is lossy even at quality 95; the same limits serve the PNG
        // cases.
        EXPECT_GT(red[0], 230);
        EXPECT_LT(red[2], 25);
        EXPECT_LT(blue[0], 25);
        EXPECT_GT(blue[2], 230);
        EXPECT_EQ(first[3], 255);
    }
}

TEST_F(ImageTest, EveryChannelCountBecomesRgba)
{
    // Expected texel for the light or red half: grey is repeated into red, green and blue, and
    // alpha is 255 unless the file has its own (2 or 4 channels).
    struct Case { int channels; unsigned char top[4]; };
    const Case cases[] = {
        {1, {220, 220, 220, 255}},
        {2, {220, 220, 220, 200}},
        {3, {255, 0, 0, 255}},
        {4, {255, 0, 0, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        std::string path = dir + "/c" + std::to_string(c.channels) + ".png";
        std::vector<unsigned char> px = TwoBands(c.channels);
        ASSERT_TRUE(stbi_write_png(path.c_str(), W, H, c.channels, px.data(), W * c.channels));
        int w = 0, h = 0;
        // Invert 0 keeps the file's top row as row 0, so the first four bytes belong to the top
        // half.
        std::vector<unsigned char> back = ReadBack(LoadTexture(path.c_str(), 0), &w, &h);
        // Also guards the indexing below, since a texture without an image would give an empty
        // vector.
        ASSERT_EQ(w * h, W * H);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(back[k], c.top[k]) << "component " << k;
    }
}

TEST_F(ImageTest, FilteringIsMipmappedAndSmooth)
{
    std::string path = dir + "/m.png";
    std::vector<unsigned char> px = TwoBands(4);
    ASSERT_TRUE(stbi_write_png(path.c_str(), W, H, 4, px.data(), W * 4));
    glBindTexture(GL_TEXTURE_2D, LoadTexture(path.c_str()));
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    // Heights halve from 32 through 16, 8, 4 and 2 to 1 at level 5, while the width already
    // reaches 1 at level 4. A level that does not exist would report 0.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 5, GL_TEXTURE_HEIGHT, &value);
    EXPECT_EQ(value, 1) << "the mipmap chain reaches 1 pixel";

    // Smaller levels average what is visible: a white pixel beside three
    // transparent black ones gives white at a quarter alpha, not dark grey.
    unsigned char quad[2 * 2 * 4] = {255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::string edge = dir + "/edge.png";
    ASSERT_TRUE(stbi_write_png(edge.c_str(), 2, 2, 4, quad, 8));
    glBindTexture(GL_TEXTURE_2D, LoadTexture(edge.c_str(), 0));
    // Level 1 of a 2 x 2 picture is a single texel, so four bytes hold it.
    unsigned char level1[4] = {};
    glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1);
    // Colour is weighted by alpha: (255 * 255 + 3 * 0) / 255 = 255, where a plain average would
    // give about 64. Alpha itself is averaged plainly: 255 / 4 = 63.75, rounded to 64.
    EXPECT_EQ(level1[0], 255);
    EXPECT_EQ(level1[2], 255);
    EXPECT_EQ(level1[3], 64);
}

TEST_F(ImageTest, EmptyNameIsNoImage)
{
    CaptureStdout();
    // The number is spelled out, so a change to the value returned for an empty path fails here.
    // The capture shows that an empty path is not reported as an error.
    EXPECT_EQ(LoadTexture(""), 99999u);
    EXPECT_EQ(LoadTexture("", 0), 99999u);
    EXPECT_EQ(GetCapturedStdout(), "");
}

// Unreadable files are reported, and what comes back binds and samples
// without error.
TEST_F(ImageTest, UnreadableFilesGiveAHarmlessTexture)
{
    std::string corrupt = dir + "/corrupt.jpg", truncated = dir + "/truncated.png";
    FILE* f = fopen(corrupt.c_str(), "wb");
    fputs("this is not a picture at all", f);
    fclose(f);
    std::vector<unsigned char> px = TwoBands(3);
    int size = 0;
    // The stride comes before the width in this call. The returned buffer belongs to the caller,
    // hence the STBIW_FREE once half of it is written.
    unsigned char* png = stbi_write_png_to_mem(px.data(), W * 3, W, H, 3, &size);
    f = fopen(truncated.c_str(), "wb");
    // Half the bytes still include the PNG signature, so the file is recognised as a PNG and fails
    // later, unlike the text in corrupt.jpg.
    fwrite(png, 1, (size_t)size / 2, f);
    fclose(f);
    STBIW_FREE(png);

    // The last path is the directory itself: it exists, but holds no bytes to read as a picture.
    for (const std::string& path : {corrupt, truncated, dir + "/missing.png", dir}) {
        SCOPED_TRACE(path);
        CaptureStdout();
        GLuint tex = LoadTexture(path.c_str());
        std::string log = GetCapturedStdout();
        // rfind with position 0 can match only at the start, so this is a prefix test; the reason
        // in the brackets is left open.
        EXPECT_EQ(log.rfind("\tLoadTexture() error: can't load image \"" + path + "\" (", 0), 0u) << log;
        EXPECT_EQ(log.back(), '\n');
        EXPECT_NE(tex, 0u);
        EXPECT_NE(tex, NO_IMAGE_TEXTURE);
        // glGetError hands out one flag at a time, so loop until none is left; the check below
        // then concerns only the bind and the query. Errors raised during loading are dropped
        // here.
        while (glGetError() != GL_NO_ERROR) {}
        glBindTexture(GL_TEXTURE_2D, tex);
        // A generated name counts as a texture only once it has been bound, so this has to follow
        // the bind.
        EXPECT_TRUE(glIsTexture(tex));
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

}  // namespace
