// Shader file helpers: read GLSL files, compile them and link them into a
// program. A GL context must be current.
//
// Compile and link failures are fatal: the first 256 bytes of the info log
// are printed on stderr ("%s\n") and the process exits with status 1.
// A file that cannot be opened prints "Unable to open file \"%s\".\n" on
// stderr; shader_load then leaves that stage out and goes on.
#pragma once

#include <GL/glew.h>

// The whole file as a new zero-terminated string (free() it), or null.
char* shader_read(const char* filename);

// Compiles `source` as a shader of `type` (GL_VERTEX_SHADER or
// GL_FRAGMENT_SHADER) and returns its name.
GLuint shader_compile(const char* source, const GLenum type);

// Builds a program from a vertex and a fragment file; either name may be null
// or empty to leave that stage out. The shader objects stay attached.
GLuint shader_load(const char* vert_filename, const char* frag_filename);
