/*
 * Turns GLSL files into a linked GL program. Each named stage is read whole into heap memory,
 * compiled, attached and its text freed, and the link runs once after both stages have been tried.
 * Read errors come back as null, so the caller decides whether to go on, while compile and link
 * errors end the process here.
 */
#include "toolkit/shader.h"

#include <stdio.h>
#include <stdlib.h>

char* shader_read(const char* filename)
{
    // Binary mode keeps the size from ftell equal to the bytes fread can deliver.
    FILE* file = fopen(filename, "rb");
    if (!file) {
        fprintf(stderr, "Unable to open file \"%s\".\n", filename);
        return NULL;
    }
    // A size that cannot be told (a directory, a pipe) is no file to read.
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0) size = ftell(file);
    if (size < 0 || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        fprintf(stderr, "Unable to open file \"%s\".\n", filename);
        return NULL;
    }
    char* buffer = (char*)malloc((size_t)size + 1);
    if (!buffer) {
        fclose(file);
        fprintf(stderr, "line %d: No more memory for allocating data\n", __LINE__);
        exit(EXIT_FAILURE);
    }
    // The terminator goes after the bytes really read, so a short read still gives a valid string;
    // an empty file gives "".
    const size_t got = fread(buffer, 1, (size_t)size, file);
    buffer[got] = '\0';
    fclose(file);
    return buffer;
}

GLuint shader_compile(const char* source, const GLenum type)
{
    GLuint handle = glCreateShader(type);
    // The null length array makes GL read up to the terminator. GL copies the text, which is why
    // shader_attach may free it afterwards.
    glShaderSource(handle, 1, &source, 0);
    glCompileShader(handle);

    // Starting from GL_FALSE means a query that writes nothing counts as a failure.
    GLint status = GL_FALSE;
    glGetShaderiv(handle, GL_COMPILE_STATUS, &status);
    if (status == GL_FALSE) {
        GLchar messages[256] = "";
        glGetShaderInfoLog(handle, sizeof(messages), 0, messages);
        fprintf(stderr, "%s\n", messages);
        exit(EXIT_FAILURE);
    }
    return handle;
}

// Adds one stage to the program. A file that cannot be read has been
// reported by shader_read; the stage is left out and the link goes on.
static void shader_attach(GLuint program, const char* filename, GLenum type)
{
    if (!filename || filename[0] == '\0') return;
    char* source = shader_read(filename);
    if (!source) return;
    GLuint shader = shader_compile(source, type);
    glAttachShader(program, shader);
    free(source);
}

GLuint shader_load(const char* vert_filename, const char* frag_filename)
{
    GLuint program = glCreateProgram();
    shader_attach(program, vert_filename, GL_VERTEX_SHADER);
    shader_attach(program, frag_filename, GL_FRAGMENT_SHADER);
    // Linking uses the shaders attached at this moment, so both attach calls must come first.
    glLinkProgram(program);

    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_FALSE) {
        GLchar messages[256] = "";
        glGetProgramInfoLog(program, sizeof(messages), 0, messages);
        fprintf(stderr, "%s\n", messages);
        exit(EXIT_FAILURE);
    }
    return program;
}
