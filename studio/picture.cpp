#include "studio/picture.h"

#include <GL/glew.h>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "engine/core/frameloop.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

// A framebuffer with one colour texture, the window's size.
static GLuint held_framebuffer = 0, held_texture = 0;
static int held_width = 0, held_height = 0;
static bool held = false;

// Makes the kept picture's target the window's present size.
static void FitTarget()
{
    if (held_framebuffer && held_width == g_WindowWidth && held_height == g_WindowHeight) return;
    if (!held_framebuffer) {
        glGenFramebuffersEXT(1, &held_framebuffer);
        glGenTextures(1, &held_texture);
    }
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glBindTexture(GL_TEXTURE_2D, held_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g_WindowWidth, g_WindowHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, held_framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, held_texture, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, window_framebuffer);
    held_width = g_WindowWidth;
    held_height = g_WindowHeight;
    held = false;
}

// Copies the whole picture from one framebuffer to another of the same size;
// the scissor test, which clips blits, is off for it.
static void Copy(GLuint from, GLuint to)
{
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, from);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, to);
    glBlitFramebufferEXT(0, 0, held_width, held_height, 0, 0, held_width, held_height, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, window_framebuffer);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void HoldPicture()
{
    FitTarget();
    Copy(window_framebuffer, held_framebuffer);
    held = true;
}

void ShowHeldPicture()
{
    if (!PictureHeld()) return;
    Copy(held_framebuffer, window_framebuffer);
}

bool PictureHeld()
{
    return held && held_width == g_WindowWidth && held_height == g_WindowHeight;
}

// Creates the folders of path's directory part, one level at a time.
static bool MakeFolders(const std::string& path, std::string* error)
{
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
    if (!held) {
        *error = "no picture yet";
        return false;
    }
    if (!MakeFolders(path, error)) return false;
    std::vector<unsigned char> rgb((size_t)held_width * held_height * 3);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, held_framebuffer);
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
