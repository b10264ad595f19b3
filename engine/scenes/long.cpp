// Scene 4, the long scene: the shield, and from 2.5 s on five letters
// stamped over it one after the other, the last staying to the end.
#include <GL/glew.h>

#include "engine/render/assets.h"
#include "engine/render/draw.h"
#include "engine/render/framebuffers.h"
#include "engine/scenes/scenes.h"
#include "engine/state/clock.h"
#include "engine/state/frame.h"

// Which letter (0..4) at scene time m > 2500: 300 ms for the first, then a
// jump of 400 ms makes the second last only 100 ms, 400 ms for the next two,
// the fifth to the end.
static int LetterAt(float m)
{
    int plussati = m > 2800.0f ? 400 : 0;
    int lloff = (int)((plussati + m - 2500.0f) * 0.0025);
    return lloff > 3 ? 4 : lloff;
}

void LongScene()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    GLuint program = UseProgram(shaders[fsquad]);
    float m = millis - scene_start_millis;

    // The shield. "grid" and "gamma" set here stay for the overlay (and for
    // the eye scene's text pass, which does not set them either).
    SetUniform(program, "grid", 0.0f);
    SetUniform(program, "gamma", 0.0f);
    SetUniform(program, "alphamode", 0.0f);
    SetUniform(program, "width", (float)g_Width);
    SetUniform(program, "height", (float)g_Height);
    SetUniform(program, "time", m / 100.0f);
    SetUniform(program, "alpha", 0.0f);
    BindTexture(0, textures[tex_aegis]);
    SetSampler(program, "texture0", 0);
    DrawScreenQuad();

    if (!(m > 2500.0f)) return;

    // A letter over it, blended by its own transparency.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    int letter = LetterAt(m);
    SetUniform(program, "width", (float)g_Width);
    SetUniform(program, "height", (float)g_Height);
    SetUniform(program, "time", m / 100.0f);
    SetUniform(program, "alpha", 1.0f);
    SetUniform(program, "alphamode", 1.0f);
    BindTexture(0, textures[tex_ll1 + letter]);
    SetSampler(program, "texture0", 0);
    DrawScreenQuad();
}
