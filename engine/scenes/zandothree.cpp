// Scene 7, the logo: the 3D model flies in from far away, then pulses
// towards the viewer on a 290 ms step while it tilts and its three nested
// copies change size; after about 22 s it also sinks and drifts closer. Drawn
// lit and untextured into fb, then through the hex program into the scene
// image.
#include <GL/glew.h>
#include <cmath>

#include "engine/models/models.h"
#include "engine/render/assets.h"
#include "engine/render/draw.h"
#include "engine/render/framebuffers.h"
#include "engine/scenes/scenes.h"
#include "engine/state/clock.h"
#include "engine/state/frame.h"

float stepmillis = 0.0f;
float startti = 0.0f;
float startti2 = 0.0f;
float pantime = 0.0f;

static void SetUpLights(float m)
{
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glDisable(GL_NORMALIZE);

    // Given before the matrix is reset below, so it is transformed by the
    // screen-quad matrix the previous frame's last pass left.
    const float ambient[] = {0.4f, 0.4f, 0.4f, 1.0f};
    const float position[] = {(float)sin(0.02 * m), (float)cos(0.02 * m), (float)(15.0 * cos(0.01 * m)), 1.0f};
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, ambient);
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    glEnable(GL_LIGHT1);
}

float StepLogoClock(float m)
{
    // Fly in until the front limit; every frame at the limit is a step that
    // pushes the next frame's distance back again.
    float zoom = (float)(atan(0.005 * m) * (m - stepmillis) * 0.05 - 300.0);
    if (zoom > -0.5f && startti == 0.0f) startti = m;
    if (zoom >= -0.5f) {
        zoom = -0.5f;
        stepmillis += 290.0f;
    }
    // After 18 s of steps the logo also sinks and drifts closer.
    if (stepmillis > 18000.0f) {
        if (startti2 == 0.0f) startti2 = m;
        pantime = m - startti2;
    }
    return zoom;
}

void ZandoThreeScene()
{
    float m = millis - scene_start_millis;

    // The 3D pass: cleared to the previous frame's (0, 0, 0, 0), then to
    // opaque black from here on.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fb);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(0);
    glDisable(GL_TEXTURE_2D);  // the logo is drawn untextured
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    SetUpLights(m);

    float zoom = StepLogoClock(m);
    if (stepmillis > 0.0f) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glLoadIdentity();
    float z = (float)(zoom + atan(0.005 * pantime) * 0.001 * pantime);
    float y = startti2 > 0.0f ? -7.5f - 0.0008f * pantime : -7.5f;
    glTranslatef(0.0f, y, z);
    if (stepmillis > 0.0f) glRotatef(0.0026f * stepmillis, -1.0f, 0.0f, 0.0f);

    float zoomfactor = 0.0001f * stepmillis + 2.0f;
    if (zoomfactor > 4.0f) zoomfactor = 4.0f;
    if (startti > 0.0f) recursive_render(zandothree, zandothree->mRootNode, zoomfactor - 0.5f);
    recursive_render(zandothree, zandothree->mRootNode, zoomfactor);
    recursive_render(zandothree, zandothree->mRootNode, 6.0f - zoomfactor);

    // The hex pass: fb into the scene image.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    glDisable(GL_BLEND);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    GLuint program = UseProgram(shaders[hex]);
    SetUniform(program, "width", (float)g_Width);
    SetUniform(program, "height", (float)g_Height);
    SetUniform(program, "time", m / 100.0f);
    SetUniform(program, "effu", stepmillis > 0.0f ? 1.0f : 0.0f);
    BindTexture(0, fb_tex);
    SetSampler(program, "texture0", 0);
    DrawScreenQuad();
}
