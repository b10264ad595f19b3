// Scene 2, the cop slide show: eighteen pictures, a new one every two seconds
// of scene time, each drawn with the one before it through copquad onto the
// scene image, which is never cleared: every frame blends over the last, with
// a blend function that flips with the cosine of the raw millisecond count.
#include <GL/glew.h>
#include <cmath>

#include "engine/render/assets.h"
#include "engine/render/draw.h"
#include "engine/render/framebuffers.h"
#include "engine/scenes/scenes.h"
#include "engine/state/clock.h"
#include "engine/state/frame.h"

// Which slide: one per 2000 ms of scene time, the last from 34000 ms on. A
// clock before the scene's start (or NaN) stays on the first.
static int SlideAt(float m)
{
    double slide = 0.0005 * m;
    if (!(slide >= 0.0)) return 0;
    return slide > 17.0 ? 17 : (int)slide;
}

void CopScene()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    float m = millis - scene_start_millis;
    GLuint program = UseProgram(shaders[copquad]);
    glEnable(GL_BLEND);

    float joo = (float)cos(m);
    if (joo < 0.5f) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glBlendFunc(GL_SRC_COLOR, GL_DST_ALPHA);
    } else {
        glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR);
    }

    SetUniform(program, "grid", (float)tan(m));
    SetUniform(program, "width", (float)g_Width);
    SetUniform(program, "height", (float)g_Height);
    SetUniform(program, "time", m / 100.0f);
    SetUniform(program, "alpha", (float)(0.01 * cos(0.1 * m)));

    // Unit 1 holds the previous slide (tex_exit, the lead mask scene's last
    // still, before the first), except that slide 6 pairs with tex_prip9.
    int texind = SlideAt(m);
    BindTexture(0, textures[tex_copkiller + texind]);
    BindTexture(1, textures[texind == 6 ? tex_prip9 : tex_copkiller + texind - 1]);
    SetSampler(program, "texture0", 0);
    SetSampler(program, "texture1", 1);

    DrawScreenQuad();
}
