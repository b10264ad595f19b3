#include "toolkit/shader.h"

// UNFINISHED: stand-in until the shader helpers exist; it builds nothing.
GLuint shader_load(const char* vert_filename, const char* frag_filename)
{
    (void)vert_filename;
    (void)frag_filename;
    return 0;
}
