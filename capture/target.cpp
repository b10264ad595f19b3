/*
 * Builds an offscreen framebuffer in the window's place and copies its pixels back to memory.
 * Creation checks the size against the driver's limits, builds the framebuffer, and publishes its
 * name and size only once it has proved usable. Readback takes its dimensions from that stored
 * size, so creation must succeed first, and both need the GL context current.
 */
#include "capture/target.h"

#include <GL/glew.h>
#include <cstdio>

#include "engine/show/frameloop.h"

static int target_width = 0, target_height = 0;

static std::string TooLarge(int width, int height, const char* what, int largest)
{
    char text[200];
    snprintf(text, sizeof text, "size %dx%d is beyond the GL driver's largest %s (%d)", width, height, what,
             largest);
    return text;
}

bool CreateCaptureTarget(int width, int height, std::string* error)
{
    // Without the extension its entry points may be null, so this test precedes every EXT call.
    if (!GLEW_EXT_framebuffer_object) {
        *error = "the GL driver has no framebuffer objects";
        return false;
    }
    GLint max_texture = 0, max_renderbuffer = 0, max_viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &max_renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, max_viewport);
    // The scenes' own targets are textures of the same size.
    if (width > max_texture || height > max_texture)
        return *error = TooLarge(width, height, "texture", max_texture), false;
    if (width > max_renderbuffer || height > max_renderbuffer)
        return *error = TooLarge(width, height, "renderbuffer", max_renderbuffer), false;
    // Width and height have separate limits, and the message names the one exceeded: 10000x9000
    // against 16384x8192 reports 8192.
    if (width > max_viewport[0] || height > max_viewport[1])
        return *error = TooLarge(width, height, "viewport", width > max_viewport[0] ? max_viewport[0] : max_viewport[1]),
               false;

    // Drain errors left by earlier GL calls, so that the check below sees only those raised here.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint framebuffer = 0, colour = 0;
    glGenFramebuffersEXT(1, &framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glGenRenderbuffersEXT(1, &colour);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);

    // Both checks are needed: the status covers completeness, while a failed storage allocation is
    // reported through glGetError.
    GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    GLenum gl_error = glGetError();
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT || gl_error != GL_NO_ERROR) {
        char text[200];
        snprintf(text, sizeof text, "the GL driver cannot make a %dx%d target (status 0x%x, error 0x%x)", width,
                 height, status, gl_error);
        *error = text;
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        return false;
    }
    // The new framebuffer also stays bound on success.
    window_framebuffer = framebuffer;
    target_width = width;
    target_height = height;
    return true;
}

void ReadCaptureTarget(uint8_t* pixels)
{
    // The post pass has left the target bound.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Zero packs rows at the picture's own width; a leftover row length would space them
    // differently in pixels.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, target_width, target_height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}
