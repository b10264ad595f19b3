// Records what every immediate-mode draw of the engine drew with: a test
// starts recording, calls a scene, and gets one snapshot per glBegin/glEnd
// primitive, taken right after the primitive, from the real GL context.
//
// It works by defining glBegin, glVertex2f and glEnd in the test program:
// the engine's calls link to these, which take their note and hand the call
// on to the GL library. Nothing is faked; the driver draws as always. Only a
// test that calls StartRecordingPasses links this in.
#pragma once

#include <map>
#include <string>
#include <vector>

struct PassSnapshot {
    int framebuffer;        // GL_FRAMEBUFFER_BINDING_EXT
    int viewport[4];        // GL_VIEWPORT
    int program;            // GL_CURRENT_PROGRAM
    int texture[2];         // GL_TEXTURE_2D bound on units 0 and 1
    int active_unit;        // 0, 1, ...
    bool blend, depth_test, lighting, texture_2d;
    int blend_src, blend_dst;
    int tex_env_mode;       // of texture unit 0
    float modelview[16];    // column-major, as GL returns it
    std::vector<float> vertices;  // x, y of every glVertex2f in the primitive
    // Every active uniform of the program: floats by value, samplers by unit.
    std::map<std::string, float> uniforms;

    // The uniform's value; NaN when the program has no such active uniform.
    float Uniform(const std::string& name) const;
};

void StartRecordingPasses();
std::vector<PassSnapshot> StopRecordingPasses();

// The names of a program's active uniforms, GL's built-in ones left out.
std::vector<std::string> ActiveUniforms(unsigned int program);
