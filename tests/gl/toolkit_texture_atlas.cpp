// The atlas upload in a real GL context: the whole image becomes the texture,
// in the format of its depth, with clamped edges and linear filtering.
#include "toolkit/texture-atlas.h"

#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <vector>

namespace {

TEST(ToolkitTextureAtlasGL, UploadsTheWholeImageForEachDepth)
{
    ASSERT_TRUE(CreateTestGLContext(64, 64));
    struct Case {
        size_t depth;
        GLenum read_format;
        GLint internal;
    } cases[] = {{1, GL_ALPHA, GL_ALPHA}, {3, GL_RGB, GL_RGB}, {4, GL_BGRA, GL_RGBA}};
    for (const Case& c : cases) {
        // An odd width: rows are not a multiple of 4 bytes.
        texture_atlas_t* atlas = texture_atlas_new(13, 7, c.depth);
        for (size_t i = 0; i < 13 * 7 * c.depth; ++i) atlas->data[i] = (unsigned char)(i * 7);
        texture_atlas_upload(atlas);
        ASSERT_NE(atlas->id, 0u);
        GLint bound = 0, wrap = 0, filter = 0, internal = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((GLuint)bound, atlas->id);  // left bound
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(filter, GL_LINEAR);
        EXPECT_EQ(internal, c.internal) << c.depth;

        std::vector<unsigned char> texels(13 * 7 * c.depth);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, c.read_format, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_TRUE(std::equal(texels.begin(), texels.end(), atlas->data)) << c.depth;

        // A clear keeps the name; the next upload re-specifies the image.
        const unsigned int id = atlas->id;
        texture_atlas_clear(atlas);
        texture_atlas_upload(atlas);
        EXPECT_EQ(atlas->id, id);
        glGetTexImage(GL_TEXTURE_2D, 0, c.read_format, GL_UNSIGNED_BYTE, texels.data());
        EXPECT_EQ(texels, std::vector<unsigned char>(texels.size(), 0)) << c.depth;
        texture_atlas_delete(atlas);
    }
}

}  // namespace
