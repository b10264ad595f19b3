#include "engine/image.h"

#include <algorithm>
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

// Halves an RGBA image: each pixel is the average of a 2 x 2 block (the last
// row or column repeats for odd sizes). Colours are weighted by alpha, so
// fully transparent pixels do not darken the edges of what is visible.
static void HalveImage(const stbi_uc* src, int w, int h, stbi_uc* dst, int dw, int dh)
{
    for (int y = 0; y < dh; y++) {
        const stbi_uc* rows[2] = {src + (size_t)std::min(2 * y, h - 1) * w * 4,
                                  src + (size_t)std::min(2 * y + 1, h - 1) * w * 4};
        for (int x = 0; x < dw; x++) {
            int xs[2] = {std::min(2 * x, w - 1), std::min(2 * x + 1, w - 1)};
            unsigned rgb[3] = {0, 0, 0}, alpha = 0;
            for (const stbi_uc* row : rows)
                for (int sx : xs) {
                    const stbi_uc* p = row + (size_t)sx * 4;
                    for (int c = 0; c < 3; c++) rgb[c] += p[c] * (unsigned)p[3];
                    alpha += p[3];
                }
            stbi_uc* out = dst + ((size_t)y * dw + x) * 4;
            for (int c = 0; c < 3; c++) out[c] = alpha ? (stbi_uc)((rgb[c] + alpha / 2) / alpha) : 0;
            out[3] = (stbi_uc)((alpha + 2) / 4);
        }
    }
}

// Uploads the image and its whole mipmap chain, made here rather than by the
// driver: a software renderer builds mipmaps slowly, and its first time costs
// a shader compile, a visible stall in the middle of loading.
static void UploadWithMipmaps(int width, int height, const stbi_uc* pixels)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // RGBA rows are always 4-aligned
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    std::vector<stbi_uc> a, b;
    const stbi_uc* src = pixels;
    int w = width, h = height;
    for (int level = 1; w > 1 || h > 1; level++) {
        int dw = std::max(1, w / 2), dh = std::max(1, h / 2);
        std::vector<stbi_uc>& dst = src == a.data() ? b : a;
        dst.resize((size_t)dw * dh * 4);
        HalveImage(src, w, h, dst.data(), dw, dh);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, dw, dh, 0, GL_RGBA, GL_UNSIGNED_BYTE, dst.data());
        src = dst.data();
        w = dw;
        h = dh;
    }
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
    UploadWithMipmaps(width, height, pixels);
    stbi_image_free(pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    return name;
}

GLuint LoadTexture(const char* pFilename)
{
    return LoadTexture(pFilename, 1);
}
