// Scene 6, the red circle: the dot grid, tilted back and spinning, drawn
// with alpha blending over the scene image, which is cleared only once every
// 500 frames, so the spinning squares leave circular trails.
#include <GL/glew.h>
#include <cmath>

#include "engine/render/assets.h"
#include "engine/render/draw.h"
#include "engine/render/framebuffers.h"
#include "engine/scenes/scenes.h"
#include "engine/state/clock.h"
#include "engine/state/frame.h"

bool RedCircleClears()
{
    return frame % 500 == 1;
}

void RedCircleScene()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    GLuint program = UseProgram(shaders[redcircle]);
    float m = (millis - scene_start_millis) * 300.0f;

    // Colour only, to (0, 0, 0, 0) as the post pass left it.
    if (RedCircleClears()) glClear(GL_COLOR_BUFFER_BIT);

    glEnable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    SetUniform(program, "width", (float)g_Width);
    SetUniform(program, "height", (float)g_Height);
    BindTexture(0, textures[tex_grayeye]);
    SetSampler(program, "texture0", 0);

    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, (float)(-90.0 - 120.0 * cos(m * 4e-7)));
    glRotatef(-75.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(m * 0.01f, 0.0f, 0.0f, 1.0f);
    DrawDotGrid();
}
