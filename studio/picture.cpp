/*
 * Reads the held frame back from GL into memory and encodes it as an RGB PNG, after making the
 * folders its path needs.
 */
#include "studio/picture.h"

#include <GL/glew.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "engine/show/frameloop.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

// Creates the folders of path's directory part, one level at a time.
static bool MakeFolders(const std::string& path, std::string* error)
{
    // Starting at 1 skips the leading slash of an absolute path, which would give an empty folder
    // name. "out/a/x.png" makes "out", then "out/a".
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            *error = "cannot make the folder " + folder + ": " + strerror(errno);
            return false;
        }
    }
    return true;
}

bool SaveHeldPicture(const std::string& path, std::string* error)
{
    if (!PictureHeld()) {
        *error = "no picture yet";
        return false;
    }
    int held_width = g_WindowWidth, held_height = g_WindowHeight;
    if (!MakeFolders(path, error)) return false;
    std::vector<unsigned char> rgb((size_t)held_width * held_height * 3);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // The buffer has no room for row padding: at width 1366 a row is 4098 bytes, which an
    // alignment of 4 would stretch to 4100, so the read would run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, HeldPictureFramebuffer());
    glReadPixels(0, 0, held_width, held_height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, window_framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    // GL's rows run from the bottom up, a PNG's from the top down.
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(path.c_str(), held_width, held_height, 3, rgb.data(), held_width * 3)) {
        *error = std::string("cannot write it: ") + strerror(errno);
        return false;
    }
    return true;
}
