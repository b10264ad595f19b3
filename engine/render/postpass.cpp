#include "engine/render/postpass.h"

#include <GL/glew.h>

#include "engine/console/console.h"
#include "engine/render/assets.h"
#include "engine/render/draw.h"
#include "engine/render/framebuffers.h"
#include "engine/state/clock.h"
#include "engine/state/frame.h"
#include "toolkit/mat4.h"

void VHSPost(float effuon)
{
    float mymillis = millis - scene_start_millis;

    // The console belongs to the lead mask and the video scenes only.
    if (current_scene == 1 || current_scene == 3) {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
        glLoadIdentity();
        mat4_set_identity(&projection);
        mat4_set_identity(&model);
        mat4_set_identity(&view);
        mat4_set_orthographic(&projection, 0.0f, (float)g_Width, 0.0f, (float)g_Height, -1.0f, 1.0f);
        console_render(console);
    }

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, window_framebuffer);
    // Scenes drawn at a render scale below 1 come up to the whole window;
    // the tape look works at the window's resolution.
    bool scaled = g_Width != g_WindowWidth || g_Height != g_WindowHeight;
    if (scaled) glViewport(0, 0, g_WindowWidth, g_WindowHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Until the loader has built it the program is 0: the fixed-function
    // pipeline then draws the quad, and the uniform setters skip it.
    GLuint program = UseProgram(shaders[vhs]);
    glDisable(GL_BLEND);
    SetUniform(program, "width", (float)g_WindowWidth);
    SetUniform(program, "height", (float)g_WindowHeight);
    SetUniform(program, "time", mymillis / 100.0f);
    SetUniform(program, "effu", effuon);

    BindTexture(0, fake_framebuffer_tex);
    SetSampler(program, "texture0", 0);

    DrawScreenQuad();
    if (scaled) glViewport(0, 0, g_Width, g_Height);
}
