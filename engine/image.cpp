#include "engine/image.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Private copy of the decoder: static functions, so no other part of the
// program that also embeds stb_image can clash with it.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

// A texture name that binds without harm when there is no picture to give.
static GLuint EmptyTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    // 99999 means "no image" to the model renderer; never hand it out.
    if (name == NO_IMAGE_TEXTURE) glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    return name;
}

GLuint LoadTexture(const char* pFilename, int invert)
{
    if (!pFilename || pFilename[0] == '\0') return NO_IMAGE_TEXTURE;

    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(pFilename, &width, &height, &channels, 4);
    if (!pixels) {
        printf("\tLoadTexture() error: can't load image \"%s\" (%s)\n", pFilename, stbi_failure_reason());
        return EmptyTexture();
    }
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (width > max_size || height > max_size) {
        printf("\tLoadTexture() error: image \"%s\" is %dx%d, larger than the driver's %d\n", pFilename, width,
               height, max_size);
        stbi_image_free(pixels);
        return EmptyTexture();
    }

    if (invert) {
        size_t row = (size_t)width * 4;
        std::vector<stbi_uc> swap(row);
        for (int y = 0; y < height / 2; y++) {
            stbi_uc* top = pixels + (size_t)y * row;
            stbi_uc* bottom = pixels + (size_t)(height - 1 - y) * row;
            memcpy(swap.data(), top, row);
            memcpy(top, bottom, row);
            memcpy(bottom, swap.data(), row);
        }
    }

    GLuint name = EmptyTexture();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // RGBA rows are always 4-aligned
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    stbi_image_free(pixels);

    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (glGenerateMipmapEXT) {
        glGenerateMipmapEXT(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return name;
}

GLuint LoadTexture(const char* pFilename)
{
    return LoadTexture(pFilename, 1);
}
