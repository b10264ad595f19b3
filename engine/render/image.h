// Image textures: one image file (JPEG, PNG and the other formats stb_image
// reads; any channel count) into a new GL 2D texture.
//
// Every image becomes GL_RGBA8 (grey and RGB images get opaque alpha), with
// mipmaps, trilinear minification, linear magnification and GL_REPEAT
// wrapping, so pictures stay smooth when scaled to any window and model
// textures tile as modelling tools expect. The new texture is left bound to
// GL_TEXTURE_2D on the active unit.
//
// Loading is two steps: decoding (reading the file, decoding it, ordering the
// rows and building the mipmap chain), which needs no GL and may run on any
// thread, and the upload, which needs the GL context. The loader decodes the
// next images on a worker thread while the main thread keeps drawing, and
// uploads them in order on the main thread (ImagePrefetch below).
#pragma once

#include <GL/glew.h>
#include <string>
#include <vector>

// The texture name that means "no image". Never a real texture of ours: model
// materials whose texture is NO_IMAGE_TEXTURE bind nothing.
const GLuint NO_IMAGE_TEXTURE = 99999;

// Loads pFilename (relative to the working directory) and returns the new
// texture's name. invert 1 stores the file's rows bottom-up (its first row
// becomes the texture's last row, so a picture sampled with t growing upwards
// stands upright); invert 0 keeps the file's row order.
// An empty name returns NO_IMAGE_TEXTURE without touching the disk. A file
// that cannot be read or decoded gives a message on standard output and a
// fresh texture with no image, which binds harmlessly (shaders read black
// from it, fixed-function texturing ignores it).
GLuint LoadTexture(const char* pFilename, int invert);

// The same with invert 1: how the image table is loaded.
GLuint LoadTexture(const char* pFilename);

// A decoded image: RGBA rows in the order invert asked for, and the whole
// mipmap chain (level 0 first, each level half the one before, down to 1 x 1)
// in one block. On failure width and height are 0 and error says why.
struct ImagePixels {
    // Bytes that are left uninitialised when the vector grows: the decoder
    // writes every one of them anyway.
    struct Byte {
        unsigned char value;
        Byte() {}
        Byte(unsigned char v) : value(v) {}
        operator unsigned char() const { return value; }
    };
    static_assert(sizeof(Byte) == 1, "levels are plain bytes");
    int width = 0, height = 0;
    std::vector<Byte> levels;
    std::string error;
};

// Decodes pFilename as LoadTexture would (no GL calls; any thread).
ImagePixels DecodeImage(const char* pFilename, int invert);

// Uploads a decoded image into a new texture and returns its name, with the
// messages and results of LoadTexture (pFilename names the file in them).
GLuint UploadImage(const char* pFilename, const ImagePixels& image);

// Loads pFilename again into an existing texture (for live editing): decoded
// as LoadTexture decodes it and uploaded as it uploads it (the same level
// chain, format and sampling state, smaller levels of a larger old picture
// removed), so every holder of the name sees the new picture. A file that
// cannot be read or decoded, one larger than the driver takes, or a name
// that is no texture leaves the texture as it was and returns false with the
// reason in *error ("cannot load data/gfx/x.jpg (<decoder's reason>)").
// Writes nothing. The binding of GL_TEXTURE_2D on the active unit and the
// unpack alignment are put back as they were. Needs the GL context.
bool ReloadTexture(GLuint texture, const char* pFilename, int invert, std::string* error);

// Decoding ahead: a worker thread decodes paths[0..count-1] in order, at most
// a few images ahead of the one last taken, so decoded pictures do not pile
// up. The paths must stay valid until the prefetch is stopped.
struct ImagePrefetch;
ImagePrefetch* StartImagePrefetch(const char* const* paths, int count, int invert);

// Image index of the list, decoded: waits for the worker if it is not done
// yet. Each index is handed out once; asking again (or out of range) decodes
// on the calling thread instead.
ImagePixels TakePrefetchedImage(ImagePrefetch* prefetch, int index);

// Hands an image taken and uploaded back, so the worker decodes the next
// ones into its block instead of fresh memory.
void RecycleImage(ImagePrefetch* prefetch, ImagePixels&& image);

// Stops the worker (it finishes the image in hand), waits for it and frees
// everything; images not taken are dropped. Null does nothing.
void StopImagePrefetch(ImagePrefetch* prefetch);
