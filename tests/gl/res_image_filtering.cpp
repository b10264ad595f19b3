// The minifying filter of the loaded pictures follows the window: pictures
// drawn at screen scale sample level 0 only while the window holds them
// whole, and go back to their mipmap chain in a smaller window; pictures drawn
// on 3D geometry keep the chain at every size. The bound texture stays bound.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <string>

#include "engine/render/assets.h"
#include "engine/show/frameloop.h"
#include "tests/support/glcontext.h"

namespace {

// A texture of w x h with a level 0 and the loader's filtering.
GLuint MipmappedTexture(int w, int h)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    return name;
}

GLint MinFilter(GLuint texture)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    return value;
}

TEST(ImageFiltering, LevelZeroOnlyForScreenScalePicturesTheWindowHoldsWhole)
{
    ASSERT_TRUE(CreateTestGLContext());
    const int saved[3] = {textures[tex_scene], textures[tex_room], textures[tex_grayeye]};
    const int saved_width = g_Width, saved_height = g_Height;
    textures[tex_scene] = (int)MipmappedTexture(640, 360);   // a still
    textures[tex_room] = (int)MipmappedTexture(1024, 512);   // a room
    textures[tex_grayeye] = (int)MipmappedTexture(512, 512);  // on the eye scene's 3D layers

    const GLint L = GL_LINEAR, M = GL_LINEAR_MIPMAP_LINEAR;
    struct Case {
        int width, height;
        GLint still, room, eye;
    } cases[] = {
        {1280, 720, L, L, M}, {640, 360, L, M, M}, {1920, 1080, L, L, M},
        {320, 180, M, M, M},  {1280, 300, M, M, M}, {639, 720, M, M, M},
    };
    GLuint other = MipmappedTexture(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        g_Width = c.width;
        g_Height = c.height;
        glBindTexture(GL_TEXTURE_2D, other);
        UpdateImageFiltering();
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((GLuint)bound, other);
        EXPECT_EQ(MinFilter(textures[tex_scene]), c.still);
        EXPECT_EQ(MinFilter(textures[tex_room]), c.room);
        EXPECT_EQ(MinFilter(textures[tex_grayeye]), c.eye);
    }

    for (int t : {textures[tex_scene], textures[tex_room], textures[tex_grayeye], (int)other}) {
        GLuint name = (GLuint)t;
        glDeleteTextures(1, &name);
    }
    textures[tex_scene] = saved[0];
    textures[tex_room] = saved[1];
    textures[tex_grayeye] = saved[2];
    g_Width = saved_width;
    g_Height = saved_height;
}

}  // namespace
