// Shader file helpers: read GLSL files, compile and link them.
#pragma once

#include <GL/glew.h>

GLuint shader_load(const char* vert_filename, const char* frag_filename);
