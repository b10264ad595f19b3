/*
 * Keeps one offscreen copy of the window's picture and blits it back on request. HoldPicture sizes
 * the target, copies into it and marks it as held; ShowHeldPicture copies back only while
 * PictureHeld agrees. The recorded size and the held flag together decide whether the copy is
 * usable.
 */
#include "engine/render/held.h"

#include <GL/glew.h>

#include "engine/state/frame.h"

// A framebuffer with one colour texture, the window's size.
static GLuint held_framebuffer = 0, held_texture = 0;
static int held_width = 0, held_height = 0;
static bool held = false;

// Makes the held picture's target the window's present size.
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
    // The texture has only level 0, and GL's default minifying filter expects mipmaps, which would
    // leave it incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g_WindowWidth, g_WindowHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, held_framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, held_texture, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, window_framebuffer);
    held_width = g_WindowWidth;
    held_height = g_WindowHeight;
    // The new storage has undefined contents, so nothing counts as held until HoldPicture has
    // copied into it.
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
    // This target sets both the read and the draw binding, undoing the split above.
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
    // A picture held at 800x600 does not count at 1024x768, but counts again if the window returns
    // to 800x600 with no hold in between.
    return held && held_width == g_WindowWidth && held_height == g_WindowHeight;
}

unsigned int HeldPictureFramebuffer()
{
    return held_framebuffer;
}
