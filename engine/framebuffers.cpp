#include "engine/framebuffers.h"

#include <GL/glew.h>

#include "engine/frameloop.h"

unsigned int fb = 0, fb_tex = 0, depth_rb = 0;
unsigned int fb2 = 0, fb_tex2 = 0, depth_rb2 = 0;
unsigned int fake_framebuffer = 0, fake_framebuffer_tex = 0, depth_rb3 = 0;

// UNFINISHED: stand-in until the render targets exist; it creates nothing.
void InitFBO()
{
}

// UNFINISHED: stand-in; it only records the size and sets the viewport.
void reshape(int width, int height)
{
    g_Width = width;
    g_Height = height;
    glViewport(0, 0, g_Width, g_Height);
}
