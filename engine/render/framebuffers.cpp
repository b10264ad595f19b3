#include "engine/render/framebuffers.h"

#include <GL/glew.h>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <malloc.h>

#include "engine/render/assets.h"
#include "engine/state/frame.h"

unsigned int fb = 0, fb_tex = 0, depth_rb = 0;
unsigned int fb2 = 0, fb_tex2 = 0, depth_rb2 = 0;
unsigned int fake_framebuffer = 0, fake_framebuffer_tex = 0, depth_rb3 = 0;
float render_scale = 1.0f;

// Every pass of the show needs framebuffer objects; without them there is
// nothing sensible to draw, so stop in order rather than call null entry points.
static void RequireFramebufferObjects()
{
    if (GLEW_EXT_framebuffer_object) return;
    printf("\tInitFBO() error: GL_EXT_framebuffer_object is not supported\n");
    exit(1);
}

// Creates one target. Only the first target logs the size; only the scene
// image is cleared, because the post pass may show it before any scene drew.
// A scene image smaller than the window (a render scale below 1) comes up to
// it unfiltered too: the software renderer's bilinear filtering would double
// the post pass's cost, which is what a render scale is there to save.
static void CreateTarget(GLuint* framebuffer, GLuint* texture, GLuint* depth, bool first, bool clear)
{
    glGenTextures(1, texture);
    glBindTexture(GL_TEXTURE_2D, *texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (first) printf("\tframebuffer size: %dx%d\n", g_Width, g_Height);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g_Width, g_Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

    glGenFramebuffersEXT(1, framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, *framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, *texture, 0);

    glGenRenderbuffersEXT(1, depth);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, *depth);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, g_Width, g_Height);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, *depth);

    if (clear) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
        printf("\tInitFBO() error: status != GL_FRAMEBUFFER_COMPLETE\n");
        exit(1);
    }
    printf("\tInitFBO() status: GL_FRAMEBUFFER_COMPLETE\n");
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
}

void InitFBO()
{
    RequireFramebufferObjects();
    CreateTarget(&fb, &fb_tex, &depth_rb, true, false);
    CreateTarget(&fb2, &fb_tex2, &depth_rb2, false, false);
    CreateTarget(&fake_framebuffer, &fake_framebuffer_tex, &depth_rb3, false, true);
}

// Deletes one target; names that are still 0 (before the first event) are
// skipped by GL itself.
static void DeleteTarget(GLuint* framebuffer, GLuint* texture, GLuint* depth)
{
    glDeleteTextures(1, texture);
    glDeleteRenderbuffersEXT(1, depth);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteFramebuffersEXT(1, framebuffer);
    *texture = *depth = *framebuffer = 0;
}

// A side of the window at the render scale; never below one pixel.
static int ScaledSide(int side)
{
    if (render_scale >= 1.0f) return side;
    long scaled = lround((double)side * (double)render_scale);
    return scaled < 1 ? 1 : (int)scaled;
}

void reshape(int width, int height)
{
    printf("--- VORNAK ENGINE: reshape event: %dx%d\n", width, height);
    // A minimised window reports a zero size. Targets of that size cannot be
    // complete, and ending the show for it would be wrong: keep what we have.
    if (width <= 0 || height <= 0) return;

    g_WindowWidth = width;
    g_WindowHeight = height;
    g_Width = ScaledSide(width);
    g_Height = ScaledSide(height);
    glViewport(0, 0, g_Width, g_Height);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The window's aspect: the picture is stretched to the window, so a
    // target rounded a pixel off the window's shape draws nothing skewed.
    gluPerspective(65.0, (double)width / (double)height, g_nearPlane, g_farPlane);
    glMatrixMode(GL_MODELVIEW);

    RequireFramebufferObjects();
    DeleteTarget(&fb, &fb_tex, &depth_rb);
    DeleteTarget(&fb2, &fb_tex2, &depth_rb2);
    DeleteTarget(&fake_framebuffer, &fake_framebuffer_tex, &depth_rb3);
    InitFBO();
    UpdateImageFiltering();
    // The show's heap keeps freed memory for the sake of the driver's
    // per-draw blocks (KeepFreedMemory). The old targets are a large release
    // that frames will not ask for again: hand it back, or the largest window
    // ever seen would stay resident for the rest of the run.
    malloc_trim(0);
}

// Clears one target to `alpha` black; depth 1.0.
static void ClearTarget(GLuint framebuffer, float alpha)
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glClearColor(0.0f, 0.0f, 0.0f, alpha);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ResetTargets()
{
    glClearDepth(1.0);
    ClearTarget(fb, 0.0f);
    ClearTarget(fb2, 0.0f);
    ClearTarget(fake_framebuffer, 1.0f);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, window_framebuffer);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
}
