#include "engine/render/image.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

// Private copy of the decoder: static functions, so no other part of the
// program that also embeds stb_image can clash with it. Its failure reason is
// kept per thread, so decoding on several threads is safe.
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

// Size of the next smaller mipmap level.
static int Half(int size)
{
    return std::max(1, size / 2);
}

// Bytes of the whole RGBA chain of a w x h image.
static size_t ChainBytes(int w, int h)
{
    size_t bytes = (size_t)w * h * 4;
    while (w > 1 || h > 1) {
        w = Half(w);
        h = Half(h);
        bytes += (size_t)w * h * 4;
    }
    return bytes;
}

// Decodes into image, reusing the block its levels already hold when it is
// large enough: a fresh block of megabytes costs a page fault per 4 KB.
static void DecodeInto(const char* pFilename, int invert, ImagePixels& image)
{
    image.width = image.height = 0;
    image.levels.clear();
    image.error.clear();
    if (!pFilename || pFilename[0] == '\0') {
        image.error = "no file name";
        return;
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(pFilename, &width, &height, &channels, 4);
    if (!pixels) {
        image.error = stbi_failure_reason();
        return;
    }

    // Level 0, its rows copied in the order asked for, then every smaller
    // level made from the one before. Every byte is written below, so the
    // block is not cleared first.
    image.levels.resize(ChainBytes(width, height));
    stbi_uc* chain = reinterpret_cast<stbi_uc*>(image.levels.data());
    size_t row = (size_t)width * 4;
    for (int y = 0; y < height; y++)
        memcpy(chain + (size_t)(invert ? height - 1 - y : y) * row, pixels + (size_t)y * row, row);
    stbi_image_free(pixels);

    stbi_uc* src = chain;
    for (int w = width, h = height; w > 1 || h > 1; w = Half(w), h = Half(h)) {
        stbi_uc* dst = src + (size_t)w * h * 4;
        HalveImage(src, w, h, dst, Half(w), Half(h));
        src = dst;
    }
    image.width = width;
    image.height = height;
}

ImagePixels DecodeImage(const char* pFilename, int invert)
{
    ImagePixels image;
    DecodeInto(pFilename, invert, image);
    return image;
}

static void FillBoundTexture(const ImagePixels& image);

// Uploads the chain level by level. The sampling state is set first: it tells
// the driver that the texture is mipmapped, so it allocates the whole chain at
// once instead of a lone level 0 that it keeps beside the chain until the
// texture is first drawn (a software renderer keeps both in system memory).
GLuint UploadImage(const char* pFilename, const ImagePixels& image)
{
    if (!pFilename || pFilename[0] == '\0') return NO_IMAGE_TEXTURE;
    if (image.width <= 0 || image.height <= 0) {
        printf("\tLoadTexture() error: can't load image \"%s\" (%s)\n", pFilename, image.error.c_str());
        return EmptyTexture();
    }
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (image.width > max_size || image.height > max_size) {
        printf("\tLoadTexture() error: image \"%s\" is %dx%d, larger than the driver's %d\n", pFilename,
               image.width, image.height, max_size);
        return EmptyTexture();
    }

    GLuint name = EmptyTexture();
    FillBoundTexture(image);
    return name;
}

// The upload itself, into the texture bound to GL_TEXTURE_2D; shared with
// ReloadTexture. Leaves the unpack alignment at 4.
static void FillBoundTexture(const ImagePixels& image)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);  // RGBA rows are always 4-aligned
    const unsigned char* level_pixels = reinterpret_cast<const unsigned char*>(image.levels.data());
    int w = image.width, h = image.height;
    for (int level = 0;; level++) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, level_pixels);
        if (w == 1 && h == 1) break;
        level_pixels += (size_t)w * h * 4;
        w = Half(w);
        h = Half(h);
    }
}

GLuint LoadTexture(const char* pFilename, int invert)
{
    if (!pFilename || pFilename[0] == '\0') return NO_IMAGE_TEXTURE;
    return UploadImage(pFilename, DecodeImage(pFilename, invert));
}

GLuint LoadTexture(const char* pFilename)
{
    return LoadTexture(pFilename, 1);
}

// A chain replaced by a smaller one leaves the old chain's last levels
// behind; they are emptied so the texture has exactly the levels a fresh
// upload gives.
static void DropLevelsFrom(int first_level, GLint max_size)
{
    int levels = 1;
    while ((1 << (levels - 1)) < max_size) levels++;
    for (int level = first_level; level < levels; level++) {
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
        if (width == 0) return;
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
}

// Levels of the chain of a w x h image, down to 1 x 1.
static int ChainLevels(int w, int h)
{
    int levels = 1;
    for (; w > 1 || h > 1; w = Half(w), h = Half(h)) levels++;
    return levels;
}

bool ReloadTexture(GLuint texture, const char* pFilename, int invert, std::string* error)
{
    std::string path = pFilename ? pFilename : "";
    if (texture == NO_IMAGE_TEXTURE || !glIsTexture(texture)) {
        *error = path + ": texture " + std::to_string(texture) + " is not a loaded image";
        return false;
    }
    ImagePixels image = DecodeImage(pFilename, invert);
    if (image.width <= 0 || image.height <= 0) {
        *error = "cannot load " + path + " (" + image.error + ")";
        return false;
    }
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    if (image.width > max_size || image.height > max_size) {
        *error = path + " is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                 ", larger than the driver's " + std::to_string(max_size);
        return false;
    }

    // The show relies on the bindings and the unpack state it left: both are
    // put back.
    GLint bound = 0, alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glBindTexture(GL_TEXTURE_2D, texture);
    FillBoundTexture(image);
    DropLevelsFrom(ChainLevels(image.width, image.height), max_size);
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    error->clear();
    return true;
}

// How many images the worker may have decoded beyond the last one taken: the
// next one is ready when it is wanted, and no more than a few pictures wait
// in memory.
static const int DECODE_AHEAD = 2;

struct ImagePrefetch {
    const char* const* paths;
    int count;
    int invert;

    std::mutex lock;
    std::condition_variable changed;
    std::vector<ImagePixels> decoded;  // by index, filled by the worker
    std::vector<char> ready;           // decoded[i] is filled
    std::vector<char> taken;           // decoded[i] was handed out
    std::vector<ImagePixels> spare;    // uploaded images whose blocks the worker reuses
    int next = 0;                      // the worker's next index
    int window = 0;                    // the worker may decode indices < window + DECODE_AHEAD
    bool stop = false;
    std::thread worker;
};

static void DecodeAhead(ImagePrefetch* p)
{
    for (;;) {
        int index;
        ImagePixels image;
        {
            std::unique_lock<std::mutex> hold(p->lock);
            p->changed.wait(hold, [p] { return p->stop || p->next >= p->count || p->next < p->window + DECODE_AHEAD; });
            if (p->stop || p->next >= p->count) return;
            index = p->next++;
            if (!p->spare.empty()) {
                image = std::move(p->spare.back());
                p->spare.pop_back();
            }
        }
        DecodeInto(p->paths[index], p->invert, image);
        {
            std::lock_guard<std::mutex> hold(p->lock);
            p->decoded[index] = std::move(image);
            p->ready[index] = 1;
        }
        p->changed.notify_all();
    }
}

ImagePrefetch* StartImagePrefetch(const char* const* paths, int count, int invert)
{
    ImagePrefetch* p = new ImagePrefetch;
    p->paths = paths;
    p->count = std::max(count, 0);
    p->invert = invert;
    p->decoded.resize(p->count);
    p->ready.assign(p->count, 0);
    p->taken.assign(p->count, 0);
    p->worker = std::thread(DecodeAhead, p);
    return p;
}

ImagePixels TakePrefetchedImage(ImagePrefetch* p, int index)
{
    ImagePixels image;
    if (index < 0 || index >= p->count) {
        image.error = "no such image";
        return image;
    }
    std::unique_lock<std::mutex> hold(p->lock);
    if (p->taken[index]) {
        hold.unlock();
        return DecodeImage(p->paths[index], p->invert);
    }
    // Let the worker reach this index if it was asked for out of order.
    p->window = std::max(p->window, index);
    p->changed.notify_all();
    p->changed.wait(hold, [p, index] { return p->ready[index] != 0; });
    image = std::move(p->decoded[index]);
    p->decoded[index] = ImagePixels();
    p->taken[index] = 1;
    p->window = std::max(p->window, index + 1);
    hold.unlock();
    p->changed.notify_all();
    return image;
}

void RecycleImage(ImagePrefetch* p, ImagePixels&& image)
{
    std::lock_guard<std::mutex> hold(p->lock);
    if ((int)p->spare.size() <= DECODE_AHEAD) p->spare.push_back(std::move(image));
}

void StopImagePrefetch(ImagePrefetch* p)
{
    if (!p) return;
    {
        std::lock_guard<std::mutex> hold(p->lock);
        p->stop = true;
    }
    p->changed.notify_all();
    p->worker.join();
    delete p;
}
