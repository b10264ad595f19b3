#include "engine/render/shaders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/assets.h"

int shader_index = 1;

static const int SHADER_SLOTS = 10;

// Why ReadSourceFile gave no text.
enum ReadFailure { READ_OK, READ_CANNOT_OPEN, READ_NO_MEMORY };

// File2String without its messages: the rebuild reports failures in its own
// log instead of on standard error.
static char* ReadSourceFile(const char* path, ReadFailure* failure)
{
    *failure = READ_OK;
    FILE* file = fopen(path, "r");
    if (!file) {
        *failure = READ_CANNOT_OPEN;
        return nullptr;
    }
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
    rewind(file);
    // One byte more than the file for the terminator, so nothing read is lost.
    char* text = length >= 0 ? (char*)malloc((size_t)length + 1) : nullptr;
    if (!text) {
        *failure = READ_NO_MEMORY;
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

char* File2String(const char* path)
{
    ReadFailure failure;
    char* text = ReadSourceFile(path, &failure);
    if (failure == READ_CANNOT_OPEN) fprintf(stderr, "\terror, can't open file '%s' for reading\n", path);
    if (failure == READ_NO_MEMORY) fprintf(stderr, "\terror, can't malloc space for file \"%s\"\n", path);
    return text;
}

// The info log of a shader or program object; empty if it has none.
static std::string InfoLog(GLuint obj)
{
    bool is_shader = glIsShader(obj);
    GLint length = 0;
    if (is_shader) {
        glGetShaderiv(obj, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetProgramiv(obj, GL_INFO_LOG_LENGTH, &length);
    }
    if (length <= 0) return std::string();

    std::string log((size_t)length, '\0');
    GLsizei written = 0;
    if (is_shader) {
        glGetShaderInfoLog(obj, length, &written, &log[0]);
    } else {
        glGetProgramInfoLog(obj, length, &written, &log[0]);
    }
    log.resize(written > 0 ? (size_t)written : 0);
    return log;
}

void PrintShaderLog(GLuint obj)
{
    std::string log = InfoLog(obj);
    if (!log.empty()) printf("\n%s\n", log.c_str());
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

// Appends each non-empty line of a driver log to *log as "SOURCE: line".
static void AddLogLines(std::string* log, const std::string& source, const std::string& text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) *log += source + ": " + text.substr(start, end - start) + "\n";
        start = end + 1;
    }
}

// One stage of a rebuild: its file, its shader object (0 if none was made)
// and what went wrong or what the driver said about it.
struct RebuildStage {
    std::string path;
    GLuint shader = 0;
    bool ok = false;
    std::string log;
};

// Reads and compiles one stage, checking the compile status. Unreadable and
// empty files are refused before the driver sees them.
static void CompileStage(GLenum type, RebuildStage* stage)
{
    ReadFailure failure;
    char* text = ReadSourceFile(stage->path.c_str(), &failure);
    if (!text) {
        stage->log = (failure == READ_NO_MEMORY ? "no memory to read " : "cannot open ") + stage->path + "\n";
        return;
    }
    if (text[0] == '\0') {
        free(text);
        stage->log = stage->path + " is empty\n";
        return;
    }
    stage->shader = glCreateShader(type);
    const char* source = text;
    glShaderSource(stage->shader, 1, &source, nullptr);
    glCompileShader(stage->shader);
    free(text);

    GLint compiled = GL_FALSE;
    glGetShaderiv(stage->shader, GL_COMPILE_STATUS, &compiled);
    stage->ok = compiled == GL_TRUE;
    AddLogLines(&stage->log, stage->path, InfoLog(stage->shader));
    if (!stage->ok && stage->log.empty()) stage->log = stage->path + ": does not compile\n";
}

GLuint LinkStages(const std::string& base, GLuint vertex, GLuint fragment, std::string* log)
{
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    AddLogLines(log, base, InfoLog(program));
    if (linked == GL_TRUE) return program;
    if (log->empty()) *log = base + ": does not link\n";
    glDeleteProgram(program);
    return 0;
}

// Deletes a program and the shader objects attached to it. A program that is
// current is only flagged by the driver, so callers make another one current
// first when the objects must be gone at once.
static void DeleteProgramAndShaders(GLuint program)
{
    if (!program || !glIsProgram(program)) return;
    GLint count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    std::vector<GLuint> attached((size_t)std::max(count, 0));
    GLsizei got = 0;
    if (count > 0) glGetAttachedShaders(program, count, &got, attached.data());
    glDeleteProgram(program);
    for (GLsizei i = 0; i < got; i++) glDeleteShader(attached[(size_t)i]);
}

// Puts a linked program into a slot and deletes the one it replaces. When the
// old program is current (the post pass leaves vhs current for the next
// frame), the new one takes its place there too.
static void ReplaceProgram(int slot, GLuint program)
{
    GLuint old = shaders[slot];
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    if ((GLuint)current == old) glUseProgram(program);
    shaders[slot] = program;
    DeleteProgramAndShaders(old);
}

ShaderBuild RebuildShader(int slot)
{
    ShaderBuild build;
    if (slot < 1 || slot >= SHADER_SLOTS) {
        build.log = "no shader slot " + std::to_string(slot) + "\n";
        return build;
    }
    std::string base = shaderss[slot];
    if (!shaders[slot]) {
        build.log = base + " is not loaded yet\n";
        return build;
    }

    RebuildStage vertex, fragment;
    vertex.path = base + ".vs";
    fragment.path = base + ".fs";
    CompileStage(GL_VERTEX_SHADER, &vertex);
    CompileStage(GL_FRAGMENT_SHADER, &fragment);
    std::string link_log;
    GLuint program = vertex.ok && fragment.ok ? LinkStages(base, vertex.shader, fragment.shader, &link_log) : 0;

    // The failing part first, so the log's first line says why.
    build.log = vertex.ok ? fragment.log + vertex.log : vertex.log + fragment.log;
    build.log = program ? build.log + link_log : link_log + build.log;
    if (!program) {
        glDeleteShader(vertex.shader);  // 0 is ignored
        glDeleteShader(fragment.shader);
        return build;
    }
    ReplaceProgram(slot, program);
    build.ok = true;
    return build;
}
