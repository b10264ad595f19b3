// Shader programs: a GLSL program is a pair of files sharing a base path,
// BASE.vs (vertex) and BASE.fs (fragment). Building never rejects a program:
// a shader that fails to compile still yields a program name, and the
// driver's messages are written to standard output.
//
// Log of one build:
//   --- VORNAK ENGINE: LoadShader("data/shaders/vhs") success
// with the driver's messages, if any, between the path and " success".
#pragma once

#include <GL/glew.h>
#include <string>

// Next slot of the shader table that LoadShaders builds. Starts at 1: slot 0
// is the console's shader, which start-up loads itself.
extern int shader_index;

// Reads, compiles and links BASE.vs + BASE.fs and returns the program name.
// Compile and link status are not checked; a missing file compiles as an
// empty source, so its failure shows in the driver's log.
GLuint LoadShader(const char* pFilename);

// The loader's step: builds the program of slot shader_index and moves on.
// Returns false, without building or logging anything, once every slot is
// built.
bool LoadShaders();

// Reads a text file into a new NUL-terminated string (free() it), with
// Windows line ends turned into plain line feeds. Null, with a message on
// standard error, if the file cannot be opened or no memory is left.
char* File2String(const char* path);

// Writes the info log of a shader or program object as "\n<log>\n" to
// standard output, if the log is not empty.
void PrintShaderLog(GLuint obj);

// Rebuilding a loaded slot while the show runs (for live editing). Unlike
// LoadShader it checks the compile and link status and writes nothing.
struct ShaderBuild {
    bool ok = false;
    // One line per message, "FILE: message" (a stage's file, or the base
    // path for the link); on failure the first line says why, e.g.
    //   cannot open data/shaders/eye.fs
    //   data/shaders/eye.fs is empty
    //   data/shaders/eye.fs: 0:3(12): error: `colour' undeclared
    // On success it holds the driver's warnings, if any.
    std::string log;
};

// Builds slot 1..9 again from shaderss[slot] + ".vs" / ".fs". On success the
// new program takes the slot, and the old program and its shader objects are
// deleted; if the old program was current, the new one is made current in
// its place (no other GL state changes). On failure (a file missing or empty,
// a compile or link error, a slot out of range or not loaded yet) the slot
// keeps its program and every object made for the attempt is deleted.
// Needs the GL context.
ShaderBuild RebuildShader(int slot);

// Links two compiled stages, checking the link status. The program, or 0
// (and nothing left behind) when it does not link; the driver's messages go
// to *log, each line starting with "base: ".
GLuint LinkStages(const std::string& base, GLuint vertex, GLuint fragment, std::string* log);
