/*
 * Takes the place of glBegin, glVertex2f and glEnd, passing each call on to the GL library.
 * glBegin empties the shared vertex list, glVertex2f fills it while recording is on, and glEnd
 * adds a snapshot of the context's state to the list of passes. StopRecordingPasses hands that
 * list to the caller. The shared state has no lock, so drawing and recording belong on one thread.
 */
#include "tests/support/passrecorder.h"

#include <GL/glew.h>
#include <cmath>
#include <cstring>
#include <dlfcn.h>

static bool recording = false;
static std::vector<PassSnapshot> passes;
static std::vector<float> vertices;

float PassSnapshot::Uniform(const std::string& name) const
{
    auto found = uniforms.find(name);
    return found == uniforms.end() ? NAN : found->second;
}

struct ActiveUniform {
    std::string name;
    GLenum type;
};

static std::vector<ActiveUniform> ListUniforms(GLuint program)
{
    std::vector<ActiveUniform> list;
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; i++) {
        char name[256];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, (GLuint)i, sizeof(name), nullptr, &size, &type, name);
        // GL's own state (gl_ModelViewProjectionMatrix, ...) is not ours.
        if (strncmp(name, "gl_", 3) != 0) list.push_back({name, type});
    }
    return list;
}

std::vector<std::string> ActiveUniforms(unsigned int program)
{
    std::vector<std::string> names;
    for (const ActiveUniform& u : ListUniforms(program)) names.push_back(u.name);
    return names;
}

// Only float, int and 2D sampler uniforms get an entry; for a vector or matrix Uniform() returns
// NaN, as for an unknown name.
static void ReadUniforms(GLuint program, std::map<std::string, float>& out)
{
    for (const ActiveUniform& u : ListUniforms(program)) {
        GLint location = glGetUniformLocation(program, u.name.c_str());
        if (u.type == GL_FLOAT) {
            float value = 0;
            glGetUniformfv(program, location, &value);
            out[u.name] = value;
        } else if (u.type == GL_SAMPLER_2D || u.type == GL_INT) {
            GLint value = 0;
            glGetUniformiv(program, location, &value);
            out[u.name] = (float)value;
        }
    }
}

static PassSnapshot Snapshot()
{
    PassSnapshot s{};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &s.framebuffer);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    glGetIntegerv(GL_CURRENT_PROGRAM, &s.program);
    GLint active = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    s.active_unit = active - GL_TEXTURE0;
    // The binding query answers for the active unit, so each unit is made active in turn; the
    // engine's own choice is put back below, or its next texture call would hit the wrong unit.
    for (int unit = 0; unit < 2; unit++) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.texture[unit]);
    }
    glActiveTexture(GL_TEXTURE0);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.tex_env_mode);
    glActiveTexture(active);
    s.blend = glIsEnabled(GL_BLEND);
    s.depth_test = glIsEnabled(GL_DEPTH_TEST);
    s.lighting = glIsEnabled(GL_LIGHTING);
    s.texture_2d = glIsEnabled(GL_TEXTURE_2D);
    glGetIntegerv(GL_BLEND_SRC, &s.blend_src);
    glGetIntegerv(GL_BLEND_DST, &s.blend_dst);
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    s.vertices = vertices;
    // Program 0 is the fixed-function pipeline, which has no uniforms to list.
    if (s.program) ReadUniforms((GLuint)s.program, s.uniforms);
    return s;
}

void StartRecordingPasses()
{
    // Also brings the list back to a known state after StopRecordingPasses has moved its contents
    // out.
    passes.clear();
    recording = true;
}

std::vector<PassSnapshot> StopRecordingPasses()
{
    recording = false;
    return std::move(passes);
}

template <typename F>
static F Next(const char* name)
{
    // RTLD_NEXT searches only the objects loaded after this one, so it finds the library's
    // function and not the definition below, which would call itself without end.
    return (F)dlsym(RTLD_NEXT, name);
}

extern "C" {

void glBegin(GLenum mode)
{
    static auto next = Next<void (*)(GLenum)>("glBegin");
    vertices.clear();
    next(mode);
}

void glVertex2f(GLfloat x, GLfloat y)
{
    static auto next = Next<void (*)(GLfloat, GLfloat)>("glVertex2f");
    if (recording) {
        vertices.push_back(x);
        vertices.push_back(y);
    }
    next(x, y);
}

void glEnd(void)
{
    static auto next = Next<void (*)()>("glEnd");
    // The primitive must be closed first: GL allows no glGet calls between glBegin and glEnd.
    next();
    if (recording) passes.push_back(Snapshot());
}

}  // extern "C"
