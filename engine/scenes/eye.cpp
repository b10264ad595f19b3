// Scene 5, the eye: fb is a feedback image, redrawn through itself every
// frame and overlaid with eight stacked, turning layers of eyes on the dot
// grid; the song's accent track clears it on the beat (tinted purple while
// the flash track holds 127), and the room pictures flicker underneath while
// an accent note is held. Every second stretch between clears carries the
// text picture.
#include <GL/glew.h>
#include <cmath>
#include <cstdlib>

#include "engine/render/assets.h"
#include "engine/render/draw.h"
#include "engine/render/framebuffers.h"
#include "engine/scenes/scenes.h"
#include "engine/state/clock.h"
#include "engine/state/frame.h"
#include "engine/timeline/params.h"

int beatmode = -1;
int noclearframes = 0;

// Pass 1 reads the previous image of fb while it draws into fb. Sampling a
// texture attached to the bound framebuffer is undefined in GL, so the pass
// samples this copy of fb, taken just before it: the same picture on every
// driver. Reallocated only when the window size changes.
unsigned int eye_feedback_tex = 0;
static int feedback_width = 0, feedback_height = 0;

// Copies fb (bound) into eye_feedback_tex; leaves it bound on unit 0.
static void CopyFeedback()
{
    BindTexture(0, 0);
    if (!eye_feedback_tex) glGenTextures(1, &eye_feedback_tex);
    glBindTexture(GL_TEXTURE_2D, eye_feedback_tex);
    if (feedback_width != g_Width || feedback_height != g_Height) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, g_Width, g_Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        feedback_width = g_Width;
        feedback_height = g_Height;
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, g_Width, g_Height);
}

bool EyeClearsNextFrame()
{
    bool beat = scene_shader_params[0] == 65 && scene_shader_param_type[0] == 0;
    return beat || noclearframes > 200;
}

bool StepEyeBeat()
{
    bool clear = EyeClearsNextFrame();
    if (clear) {
        beatmode = -beatmode;
        noclearframes = 0;
    } else {
        noclearframes += 1;
    }
    // While an accent note is held, each frame shows one of the rooms at random.
    if (scene_shader_params[0] != -1 && scene_shader_param_type[0] == 0) room_texnum = rand() % 3;
    return clear;
}

void EyeScene()
{
    // From 225200 ms on, the layers' clock runs ahead: 50 s at once, then
    // half as fast again as the music.
    int lisuri = 0;
    if (millis > 225200.0f) {
        lisuri = (int)((millis - 225200.0f) * 0.5f + 50000.0f);
        if (lisuri > 150000) lisuri = 150000;
    }
    float m = (millis - scene_start_millis) * 100.0f;
    float m2 = ((float)lisuri + millis - scene_start_millis) * 100.0f;

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
    int q = scene_shader_params[1] / 127;  // 1 only while the flash slot holds 127
    glClearColor(0.7f * q, 0.4f * q, 0.8f * q, 0.9f - 0.005f * q);
    if (StepEyeBeat()) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // Pass 1: fb through itself, turned 45 degrees. "texture1" keeps the 1
    // and unit 1 the room picture of the previous frame's pass 3.
    glEnable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR);
    GLuint program = UseProgram(shaders[eye_post]);
    SetUniform(program, "width", (float)g_Width);
    SetUniform(program, "height", (float)g_Height);
    SetUniform(program, "time", m / 100.0f);
    CopyFeedback();
    SetSampler(program, "texture0", 0);
    glLoadIdentity();
    glRotatef(45.0f, 0.0f, 0.0f, 1.0f);
    glTranslatef(-1.2f, -1.0f, (float)(0.1 * tan(1e-5 * m) * (millis - 155520.0f) * 0.0001));
    DrawQuadVertices();

    // Pass 2: eight layers of eyes, each turned further than the one before.
    glEnable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA);
    program = UseProgram(shaders[eye]);
    float wave_time = (float)(1.0 + 0.1 * atan(0.0001 * m));
    float wave_width = (float)(2.0 * atan(1e-5 * m) + 1000.0 * cos(1e-6 * m));
    float wave_height = (float)(2.0 * atan(1e-5 * m) * 100.0 * sin(0.0001 * m));
    BindTexture(0, textures[tex_grayeye]);
    SetSampler(program, "texture0", 0);
    glLoadIdentity();
    glTranslatef(0.0f, 0.0f, (float)(120.0 * sin(4e-7 * m) - 150.0));
    glRotatef(-75.0f, 1.0f, 0.0f, 0.0f);
    glRotatef(0.01f * m, 0.0f, 0.0f, 1.0f);
    SetUniform(program, "waveTime", wave_time);
    SetUniform(program, "waveWidth", wave_width);
    SetUniform(program, "waveHeight", wave_height);
    SetUniform(program, "width", (float)g_Width);
    SetUniform(program, "height", (float)g_Height);
    SetUniform(program, "time", m2 / 100.0f);
    for (int zoom = 0; zoom < 8; zoom++) {
        glTranslatef(-0.01f, -0.01f, -0.1f);
        glRotatef(0.1f * (90.0f * zoom + 0.01f * m), 1.0f, 0.0f, 0.0f);
        glRotatef(0.1f * (45.0f * zoom + 0.01f * m), 0.0f, 0.0f, 1.0f);
        glRotatef(0.1f * (25.0f * zoom + 0.01f * m), 0.0f, 1.0f, 0.0f);
        DrawDotGrid();
    }

    // Pass 3: the feedback image over a room picture, into the scene image.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    program = UseProgram(shaders[eye_post]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    SetUniform(program, "width", (float)g_Width);
    SetUniform(program, "height", (float)g_Height);
    SetUniform(program, "time", m / 100.0f);
    BindTexture(0, fb_tex);
    BindTexture(1, textures[tex_room + room_texnum]);
    SetSampler(program, "texture0", 0);
    SetSampler(program, "texture1", 1);
    DrawScreenQuad();

    // Pass 4: the text picture, every second stretch between clears. "grid"
    // and "gamma" keep what the long scene last set on fsquad.
    if (beatmode != 1) return;
    program = UseProgram(shaders[fsquad]);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_DST_COLOR);
    SetUniform(program, "alphamode", 0.0f);
    SetUniform(program, "width", (float)g_Width);
    SetUniform(program, "height", (float)g_Height);
    SetUniform(program, "time", m / 100.0f);
    SetUniform(program, "alpha", (float)(0.1 * cos(0.1 * m)));
    BindTexture(0, textures[tex_orvestictext]);
    SetSampler(program, "texture0", 0);
    DrawScreenQuad();
}
