// Scene 1, the lead mask: six stills, each for a stretch of music time, beamed
// through the dot grid into fb, where they pile up over the previous frames;
// fb smears into fb2 as a second, slower feedback; fb2 becomes the scene image
// with the first still beamed over it once more, and the capsule flashes by
// for 200 ms inside the third still.
#include <GL/glew.h>
#include <cmath>

#include "engine/models/models.h"
#include "engine/render/assets.h"
#include "engine/render/draw.h"
#include "engine/render/framebuffers.h"
#include "engine/scenes/scenes.h"
#include "engine/state/clock.h"
#include "engine/state/frame.h"

// The still of pass 1 by absolute music time: lower bounds inclusive.
static const struct {
    float from;
    int texture;
} PICTURES[] = {
    {76100.0f, tex_exit}, {64000.0f, tex_note}, {48500.0f, tex_mask},
    {37000.0f, tex_dude2}, {25000.0f, tex_dude}, {0.0f, tex_scene},
};

static int PictureAt(float t)
{
    for (const auto& picture : PICTURES)
        if (t >= picture.from) return picture.texture;
    return tex_scene;  // before 0 (and NaN): the first still
}

void kapsule_render()
{
    // Blend function and texture environment stay as pass 4 left them.
    glEnable(GL_BLEND);
    glUseProgram(0);

    glEnable(GL_TEXTURE_2D);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_NORMALIZE);

    // Given under pass 4's matrix, so the light sits at (-1.2, -1.0, 14.0)
    // in eye coordinates.
    static const float ambient[] = {0.5f, 0.5f, 0.5f, 1.0f};
    static const float diffuse[] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const float position[] = {0.0f, 0.0f, 15.0f, 1.0f};
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    glEnable(GL_LIGHT1);

    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, (float)(25.0 * cos(0.05 * millis) - 50.0));
    glRotatef(0.01f * millis, 1.0f, 0.0f, 0.0f);
    recursive_render(kapsule, kapsule->mRootNode, 2.5f);

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_NORMALIZE);
}

void WarmUpKapsule()
{
    if (!kapsule) return;
    GLint program = 0, framebuffer = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();

    // The scene image is cleared by the lead mask scene's third pass before
    // it is seen again; the scissor keeps even this one frame to a pixel.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    glBlendFunc(GL_SRC_COLOR, GL_DST_ALPHA);
    BindTexture(0, textures[tex_scene]);
    float clock = millis;
    millis = 37500.0f;
    kapsule_render();
    millis = clock;

    glPopMatrix();
    glPopAttrib();
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glUseProgram(program);
}

void LeadMaskScene()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
    float t = millis;
    GLuint program = UseProgram(shaders[projector]);
    int picture = PictureAt(t);

    // Pass 1: the still through the dot grid, over what fb already holds.
    glEnable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    SetUniform(program, "width", (float)g_Width);
    SetUniform(program, "height", (float)g_Height);
    SetUniform(program, "time", t < 64000.0f ? t : t - 30000.0f);
    SetUniform(program, "alpha", (float)(0.2 + 0.0001 * t - 0.15 * cos(0.0005 * t)));
    SetSampler(program, "texture0", 0);
    BindTexture(0, textures[picture]);
    glLoadIdentity();
    glTranslatef(-1.2f, -1.0f, -1.0f);
    DrawDotGrid();

    // Pass 2: fb smeared into fb2, again without clearing.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb2);
    program = UseProgram(shaders[fsquad]);
    glEnable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_DST_COLOR);
    SetUniform(program, "width", (float)g_Width);
    SetUniform(program, "height", (float)g_Height);
    SetUniform(program, "time", t / 100.0f);
    SetUniform(program, "alpha", (float)(0.1 + fabs(0.05 * cos(0.08 * t))));
    SetUniform(program, "gamma", 0.0f);
    SetUniform(program, "grid", (float)(0.001 + 0.0005 * cos(t)));
    SetUniform(program, "alphamode", 0.0f);
    SetSampler(program, "texture0", 0);
    BindTexture(0, fb_tex);
    DrawScreenQuad();

    // Pass 3: fb2 becomes the scene image.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    program = UseProgram(shaders[fsquad]);
    glDisable(GL_BLEND);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SetUniform(program, "width", (float)g_Width);
    SetUniform(program, "height", (float)g_Height);
    SetUniform(program, "time", t / 100.0f);
    SetUniform(program, "alpha", 1.0f);
    SetUniform(program, "gamma", 4.0f);
    SetUniform(program, "grid", (float)(1.0 + 0.3 * tan(10.0 * t)));
    SetUniform(program, "alphamode", 0.0f);
    SetSampler(program, "texture0", 0);
    BindTexture(0, fb_tex2);
    DrawScreenQuad();

    // Pass 4: the first still beamed over the scene image.
    program = UseProgram(shaders[projector]);
    glEnable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    glBlendFunc(GL_SRC_COLOR, GL_DST_ALPHA);
    SetUniform(program, "width", (float)g_Width);
    SetUniform(program, "height", (float)g_Height);
    SetUniform(program, "time", t);
    SetUniform(program, "alpha", 1.0f);
    SetSampler(program, "texture0", 0);
    BindTexture(0, textures[tex_scene]);
    glLoadIdentity();
    glTranslatef(-1.2f, -1.0f, -1.0f);
    DrawDotGrid();

    if (millis > 37400.0f && millis < 37600.0f) kapsule_render();
}
