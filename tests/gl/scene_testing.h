// Shared by the scene tests: the production's data loaded into the real
// window as the show loads it, the state the post pass leaves for the next
// frame, and the GL state a scene leaves behind, read back.
#pragma once

#include <GL/glew.h>
#include <cmath>
#include <vector>

#include "engine/assets.h"
#include "engine/framebuffers.h"
#include "engine/frameloop.h"
#include "tests/support/glcontext.h"

// Opens the show's window at 640 x 360 and runs the loader scene until every
// program, image and model is in. Once per process.
inline void LoadTheProduction()
{
    static bool loaded = false;
    if (loaded) return;
    char name[] = "vornak";
    char* argv[] = {name, nullptr};
    InitGraphics(1, argv);
    reshape(640, 360);
    while (!assets_loaded) Loader();
    loaded = true;
}

// What the post pass leaves for the next frame: clear colour (0, 0, 0, 0),
// clear depth 1, blending off, the screen quad's modelview matrix.
inline void AsThePostPassLeftIt()
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(-1.2f, -1.0f, -1.0f);
}

struct SceneState {
    GLint framebuffer, program, unit0, unit1, env_mode, blend_src, blend_dst;
    bool blend;
    float clear[4];
};

// The state a scene leaves. Texture bindings are read per unit; the active
// unit is put back as it was.
inline SceneState ReadSceneState()
{
    SceneState s{};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &s.framebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.env_mode);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.unit0);
    glActiveTexture(GL_TEXTURE1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.unit1);
    glActiveTexture(active);
    s.blend = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.blend_src);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.blend_dst);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, s.clear);
    return s;
}

// A float (or sampler) uniform of a program as last set; NaN if the program
// has no such uniform.
inline float UniformValue(GLuint program, const char* name)
{
    GLint location = glGetUniformLocation(program, name);
    if (location < 0) return NAN;
    float value = NAN;
    glGetUniformfv(program, location, &value);
    return value;
}
inline int SamplerValue(GLuint program, const char* name)
{
    GLint location = glGetUniformLocation(program, name);
    if (location < 0) return -1;
    GLint value = -1;
    glGetUniformiv(program, location, &value);
    return value;
}

// Fills a target with one colour and depth; leaves it bound.
inline void FillTarget(GLuint framebuffer, float r, float g, float b, float a, double depth = 1.0)
{
    float colour[4];
    double old_depth = 1.0;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    glGetDoublev(GL_DEPTH_CLEAR_VALUE, &old_depth);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glClearColor(r, g, b, a);
    glClearDepth(depth);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(colour[0], colour[1], colour[2], colour[3]);
    glClearDepth(old_depth);
}

// The whole colour image of a target, RGBA rows from the bottom.
inline std::vector<unsigned char> TargetPixels(GLuint framebuffer)
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    std::vector<unsigned char> pixels((size_t)g_Width * g_Height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, g_Width, g_Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, bound);
    return pixels;
}

inline TestPixel TargetPixel(GLuint framebuffer, int x, int y)
{
    std::vector<unsigned char> pixels = TargetPixels(framebuffer);
    const unsigned char* p = &pixels[((size_t)y * g_Width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

inline float TargetDepth(GLuint framebuffer, int x, int y)
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    float depth = -1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, bound);
    return depth;
}
