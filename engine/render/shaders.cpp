#include "engine/render/shaders.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/render/assets.h"

int shader_index = 1;

static const int SHADER_SLOTS = 10;

char* File2String(const char* path)
{
    FILE* file = fopen(path, "r");
    if (!file) {
        fprintf(stderr, "\terror, can't open file '%s' for reading\n", path);
        return nullptr;
    }
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
    rewind(file);
    // One byte more than the file for the terminator, so nothing read is lost.
    char* text = length >= 0 ? (char*)malloc((size_t)length + 1) : nullptr;
    if (!text) {
        fprintf(stderr, "\terror, can't malloc space for file \"%s\"\n", path);
        fclose(file);
        return nullptr;
    }
    size_t count = fread(text, 1, (size_t)length, file);
    fclose(file);

    // Text mode on this platform keeps CR LF pairs; drop the CR of each pair so
    // every source reaches the driver with plain line feeds.
    size_t out = 0;
    for (size_t i = 0; i < count; i++) {
        if (text[i] == '\r' && i + 1 < count && text[i + 1] == '\n') continue;
        text[out++] = text[i];
    }
    text[out] = '\0';
    return text;
}

void PrintShaderLog(GLuint obj)
{
    bool is_shader = glIsShader(obj);
    GLint length = 0;
    if (is_shader) {
        glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &length);
    }
    if (length <= 0) return;

    char* log = (char*)malloc((size_t)length);
    if (!log) return;
    GLsizei written = 0;
    if (is_shader) {
        glGetShaderInfoLog(obj, length, &written, log);
    } else {
        glGetProgramInfoLog(obj, length, &written, log);
    }
    if (written > 0) printf("\n%s\n", log);
    free(log);
}

// Creates, fills and compiles one shader object, logging after each step.
static GLuint CompileShader(GLenum type, const char* source)
{
    GLuint shader = glCreateShader(type);
    PrintShaderLog(shader);
    glShaderSource(shader, 1, &source, nullptr);
    PrintShaderLog(shader);
    glCompileShader(shader);
    PrintShaderLog(shader);
    return shader;
}

GLuint LoadShader(const char* pFilename)
{
    printf("--- VORNAK ENGINE: LoadShader(\"%s\")", pFilename);
    // Unreadable files become empty sources: the compile then fails with a
    // logged message instead of handing the driver a null pointer.
    char* vs_text = File2String((std::string(pFilename) + ".vs").c_str());
    char* fs_text = File2String((std::string(pFilename) + ".fs").c_str());

    GLuint vs = CompileShader(GL_VERTEX_SHADER, vs_text ? vs_text : "");
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fs_text ? fs_text : "");
    free(vs_text);
    free(fs_text);

    GLuint program = glCreateProgram();
    PrintShaderLog(program);
    glAttachShader(program, vs);
    PrintShaderLog(program);
    glAttachShader(program, fs);
    PrintShaderLog(program);
    glLinkProgram(program);
    PrintShaderLog(program);

    printf(" success\n");
    return program;
}

bool LoadShaders()
{
    if (shader_index >= SHADER_SLOTS) return false;
    shaders[shader_index] = LoadShader(shaderss[shader_index]);
    shader_index += 1;
    return true;
}
