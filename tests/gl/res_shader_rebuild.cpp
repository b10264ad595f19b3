// Rebuilding a shader slot while the show runs, in a real context, from files
// in a temporary data/shaders folder: a good edit changes what the slot
// draws; a broken save (compile or link error, missing or empty file) keeps
// the slot's program drawing as before and says why in the log's first line;
// no shader or program object outlives its use.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/render/assets.h"
#include "engine/render/shaders.h"
#include "tests/fixtures/temp_workdir.h"
#include "tests/support/glcontext.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

namespace fs = std::filesystem;

const int SLOT = fsquad;
const char* const VS = "void main() { gl_Position = ftransform(); }\n";

std::string FragmentOf(const char* colour)
{
    return std::string("void main() { gl_FragColor = vec4(") + colour + "); }\n";
}

struct ShaderRebuildTest : testing::Test {
    TempWorkDir dir;

    void SetUp() override
    {
        ASSERT_TRUE(CreateTestGLContext());
        ASSERT_TRUE(dir.Enter("res_shader_rebuild"));
        fs::create_directories("data/shaders");
        Save("vs", VS);
        Save("fs", FragmentOf("1.0, 0.0, 0.0, 1.0"));
        CaptureStdout();
        shaders[SLOT] = LoadShader(shaderss[SLOT]);  // as the loader builds it
        GetCapturedStdout();
        glUseProgram(0);
    }
    void TearDown() override
    {
        glUseProgram(0);
        glDeleteProgram(shaders[SLOT]);
        shaders[SLOT] = 0;
        dir.Leave();
    }

    static void WriteFile(const std::string& path, const std::string& text)
    {
        FILE* f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr) << path;
        fputs(text.c_str(), f);
        fclose(f);
    }
    // Writes the slot's file with the given extension.
    void Save(const std::string& extension, const std::string& text)
    {
        WriteFile(std::string(shaderss[SLOT]) + "." + extension, text);
    }

    // Rebuilds the slot; anything it prints fails the test.
    ShaderBuild Rebuild()
    {
        CaptureStdout();
        CaptureStderr();
        ShaderBuild build = RebuildShader(SLOT);
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_EQ(GetCapturedStderr(), "");
        return build;
    }
};

// The slot's program over the whole window, read back at its centre.
TestPixel Draws()
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(shaders[SLOT]);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    glUseProgram(0);
    return ReadTestPixel(320, 180);
}

bool Same(TestPixel a, TestPixel b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Shader and program objects alive among the first names: what a rebuild
// made and did not delete shows up here.
int LiveObjects()
{
    int live = 0;
    for (GLuint name = 1; name < 4096; name++) live += glIsShader(name) || glIsProgram(name);
    return live;
}

std::string FirstLine(const std::string& log)
{
    return log.substr(0, log.find('\n'));
}

TEST_F(ShaderRebuildTest, AGoodEditReplacesTheProgramAndDeletesTheOld)
{
    ASSERT_EQ(Draws().r, 255);
    int live = LiveObjects();
    const char* colours[] = {"0.0, 1.0, 0.0, 1.0", "0.0, 0.0, 1.0, 1.0", "1.0, 1.0, 0.0, 1.0"};
    for (const char* colour : colours) {  // several reloads: nothing piles up
        SCOPED_TRACE(colour);
        GLuint old = shaders[SLOT];
        GLuint attached[2] = {0, 0};
        glGetAttachedShaders(old, 2, nullptr, attached);
        Save("fs", FragmentOf(colour));
        ShaderBuild build = Rebuild();
        EXPECT_TRUE(build.ok) << build.log;
        EXPECT_NE(shaders[SLOT], old);
        EXPECT_FALSE(glIsProgram(old));
        EXPECT_FALSE(glIsShader(attached[0]));
        EXPECT_FALSE(glIsShader(attached[1]));
        EXPECT_EQ(LiveObjects(), live);
    }
    TestPixel p = Draws();
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 0);
}

TEST_F(ShaderRebuildTest, ABrokenSaveKeepsTheProgramAndSaysWhy)
{
    const struct {
        const char* name;
        const char* vs;  // null: the file is missing
        std::string fs;
        std::string first_line;  // what the log's first line begins with
    } cases[] = {
        {"fragment compile error", VS, FragmentOf("nosuchthing"), "data/shaders/fsquad.fs: "},
        {"vertex compile error", "void main() { gl_Position = nosuchthing; }\n", FragmentOf("1.0"),
         "data/shaders/fsquad.vs: "},
        {"link error", VS, "float f() { return 1.0; }\n", "data/shaders/fsquad: "},
        {"missing file", nullptr, FragmentOf("1.0"), "cannot open data/shaders/fsquad.vs"},
        {"empty file", VS, "", "data/shaders/fsquad.fs is empty"},
    };
    TestPixel before = Draws();
    GLuint program = shaders[SLOT];
    int live = LiveObjects();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.vs) Save("vs", c.vs);
        else fs::remove(std::string(shaderss[SLOT]) + ".vs");
        Save("fs", c.fs);
        ShaderBuild build = Rebuild();
        EXPECT_FALSE(build.ok);
        EXPECT_EQ(FirstLine(build.log).rfind(c.first_line, 0), 0u) << build.log;
        EXPECT_EQ(shaders[SLOT], program);
        EXPECT_TRUE(Same(Draws(), before));
        EXPECT_EQ(LiveObjects(), live);
    }
    // A compile error names the file and the driver's message.
    Save("vs", VS);
    Save("fs", FragmentOf("nosuchthing"));
    EXPECT_NE(Rebuild().log.find("nosuchthing"), std::string::npos);

    // The next good save recovers.
    Save("fs", FragmentOf("0.0, 1.0, 0.0, 1.0"));
    EXPECT_TRUE(Rebuild().ok);
    EXPECT_EQ(Draws().g, 255);
    EXPECT_EQ(LiveObjects(), live);
}

// The post pass leaves its program current for the next frame: a rebuild of
// that slot hands the new program over, so the old one can go at once.
TEST_F(ShaderRebuildTest, TheCurrentProgramIsHandedOver)
{
    GLuint old = shaders[SLOT];
    glUseProgram(old);
    Save("fs", FragmentOf("0.0, 1.0, 0.0, 1.0"));
    ASSERT_TRUE(Rebuild().ok);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ((GLuint)current, shaders[SLOT]);
    EXPECT_FALSE(glIsProgram(old));

    // Another program current stays current.
    WriteFile("data/shaders/other.vs", VS);
    WriteFile("data/shaders/other.fs", FragmentOf("1.0"));
    CaptureStdout();
    GLuint other = LoadShader("data/shaders/other");
    GetCapturedStdout();
    glUseProgram(other);
    ASSERT_TRUE(Rebuild().ok);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ((GLuint)current, other);
    glUseProgram(0);
    glDeleteProgram(other);
}

TEST_F(ShaderRebuildTest, OnlyLoadedSlotsOneToNine)
{
    EXPECT_EQ(RebuildShader(0).log, "no shader slot 0\n");
    EXPECT_EQ(RebuildShader(10).log, "no shader slot 10\n");
    ASSERT_EQ(shaders[eye], 0u);
    ShaderBuild build = RebuildShader(eye);
    EXPECT_FALSE(build.ok);
    EXPECT_EQ(build.log, "data/shaders/eye is not loaded yet\n");
    EXPECT_EQ(shaders[eye], 0u);
}

}  // namespace
