// Image textures: one image file (JPEG, PNG and the other formats stb_image
// reads; any channel count) into a new GL 2D texture.
//
// Every image becomes GL_RGBA8 (grey and RGB images get opaque alpha), with
// mipmaps, trilinear minification, linear magnification and GL_REPEAT
// wrapping, so pictures stay smooth when scaled to any window and model
// textures tile as modelling tools expect. The new texture is left bound to
// GL_TEXTURE_2D on the active unit.
#pragma once

#include <GL/glew.h>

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
