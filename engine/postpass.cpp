#include "engine/postpass.h"

#include <GL/glew.h>

#include "engine/assets.h"
#include "engine/console/console.h"
#include "engine/framebuffers.h"
#include "engine/frameloop.h"
#include "engine/playlist.h"
#include "toolkit/mat4.h"

// The screen quad: under the one projection of the program it covers the
// whole viewport for aspect ratios up to about 1.88 : 1.
static void DrawScreenQuad()
{
    glLoadIdentity();
    glTranslatef(-1.2f, -1.0f, -1.0f);
    glBegin(GL_QUADS);
    glVertex2f(0.0f, 0.0f);
    glVertex2f(100.0f, 0.0f);
    glVertex2f(100.0f, 100.0f);
    glVertex2f(0.0f, 100.0f);
    glEnd();
}

static void SetFloat(GLuint program, const char* name, float value)
{
    glUniform1f(glGetUniformLocation(program, name), value);
}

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

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Until the loader has built it the program is 0: the fixed-function
    // pipeline then draws the quad, and there are no uniforms to set.
    GLuint program = shaders[vhs];
    glUseProgram(program);
    glDisable(GL_BLEND);
    if (program) {
        SetFloat(program, "width", (float)g_Width);
        SetFloat(program, "height", (float)g_Height);
        SetFloat(program, "time", mymillis / 100.0f);
        SetFloat(program, "effu", effuon);
    }

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, fake_framebuffer_tex);
    if (program) glUniform1i(glGetUniformLocation(program, "texture0"), 0);

    DrawScreenQuad();
}
