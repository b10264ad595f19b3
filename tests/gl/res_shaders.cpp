// Shader program loading in a real context: the one-line log of a build, the
// driver's messages inside it, the text reader, and the loader's step over
// the shader table.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/render/assets.h"
#include "engine/render/shaders.h"
#include "tests/support/glcontext.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

const char* GOOD_VS = "void main() { gl_Position = ftransform(); }\n";
const char* GOOD_FS = "uniform float width;\nvoid main() { gl_FragColor = vec4(width); }\n";

struct ShaderTest : ::testing::Test {
    std::string dir;

    void SetUp() override
    {
        ASSERT_TRUE(CreateTestGLContext());
        char name[] = "/tmp/res_shadersXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { RunRm(); }
    void RunRm() { std::string cmd = "rm -rf '" + dir + "'"; (void)system(cmd.c_str()); }

    std::string Write(const std::string& name, const std::string& text)
    {
        std::string path = dir + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        return path;
    }

    // Builds BASE from the two texts and returns the log it wrote.
    std::string Build(const std::string& base, const char* vs, const char* fs, GLuint* program)
    {
        if (vs) Write(base + ".vs", vs);
        if (fs) Write(base + ".fs", fs);
        CaptureStdout();
        *program = LoadShader((dir + "/" + base).c_str());
        return GetCapturedStdout();
    }
};

GLint LinkStatus(GLuint program)
{
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked;
}

TEST_F(ShaderTest, CleanBuildLogsOneLine)
{
    GLuint program = 0;
    std::string log = Build("good", GOOD_VS, GOOD_FS, &program);
    EXPECT_EQ(log, "--- VORNAK ENGINE: LoadShader(\"" + dir + "/good\") success\n");
    EXPECT_NE(program, 0u);
    EXPECT_TRUE(glIsProgram(program));
    EXPECT_EQ(LinkStatus(program), GL_TRUE);
    GLint attached = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 2);
}

TEST_F(ShaderTest, BrokenShaderIsLoggedAndStillReturned)
{
    GLuint program = 0;
    std::string log = Build("broken", GOOD_VS, "void main() { gl_FragColor = vec4(nosuchthing); }\n", &program);
    std::string head = "--- VORNAK ENGINE: LoadShader(\"" + dir + "/broken\")\n";
    ASSERT_EQ(log.compare(0, head.size(), head), 0) << log;
    EXPECT_NE(log.find("nosuchthing"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 9), " success\n");
    EXPECT_NE(program, 0u);
    EXPECT_EQ(LinkStatus(program), GL_FALSE);
}

// The last character of a file is source like any other: a closing brace
// without a line feed after it must reach the compiler.
TEST_F(ShaderTest, LastCharacterAndWindowsLineEndsSurvive)
{
    GLuint program = 0;
    std::string log = Build("edges", "void main()\r\n{\r\n  gl_Position = ftransform();\r\n}",
                            "void main() { gl_FragColor = vec4(1.0); }", &program);
    EXPECT_EQ(log, "--- VORNAK ENGINE: LoadShader(\"" + dir + "/edges\") success\n");
    EXPECT_EQ(LinkStatus(program), GL_TRUE);
}

TEST_F(ShaderTest, File2StringCases)
{
    struct Case { const char* name; std::string content; const char* expected; };
    const Case cases[] = {
        {"empty", "", ""},
        {"no_final_line_feed", "ab\ncd", "ab\ncd"},
        {"final_line_feed", "ab\n", "ab\n"},
        {"crlf", "a\r\nb\r\n", "a\nb\n"},
        {"lone_cr_kept", "a\rb", "a\rb"},
    };
    for (const Case& c : cases) {
        std::string path = Write(c.name, c.content);
        char* text = File2String(path.c_str());
        ASSERT_NE(text, nullptr) << c.name;
        EXPECT_STREQ(text, c.expected) << c.name;
        free(text);
    }
    CaptureStderr();
    std::string missing = dir + "/missing";
    EXPECT_EQ(File2String(missing.c_str()), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "\terror, can't open file '" + missing + "' for reading\n");
}

// A missing file compiles as an empty source: the build fails visibly in the
// driver's log but the line still ends with " success". Base paths of any
// length are fine (no fixed-size name buffers).
TEST_F(ShaderTest, MissingFilesGiveAFailedButNamedProgram)
{
    std::string long_name;
    for (int i = 0; i < 60; i++) long_name += "deep/";
    for (const std::string& base : {std::string("absent"), long_name + "absent"}) {
        SCOPED_TRACE(base.size());
        GLuint program = 0;
        CaptureStderr();
        std::string log = Build(base, nullptr, nullptr, &program);
        std::string err = GetCapturedStderr();
        EXPECT_EQ(err, "\terror, can't open file '" + dir + "/" + base + ".vs' for reading\n"
                       "\terror, can't open file '" + dir + "/" + base + ".fs' for reading\n");
        std::string head = "--- VORNAK ENGINE: LoadShader(\"" + dir + "/" + base + "\")\n";
        EXPECT_EQ(log.rfind(head, 0), 0u) << "the driver's messages follow the path: " << log;
        EXPECT_GT(log.size(), head.size() + 9);
        EXPECT_EQ(log.substr(log.size() - 9), " success\n");
        EXPECT_NE(program, 0u);
        EXPECT_EQ(LinkStatus(program), GL_FALSE);
    }
}

// The show's own table, from the repository root: nine programs in slot
// order, then nothing more, silently.
TEST_F(ShaderTest, LoadShadersBuildsSlotsOneToNineThenStops)
{
    shader_index = 1;
    for (int slot = 1; slot <= 9; slot++) {
        CaptureStdout();
        EXPECT_TRUE(LoadShaders()) << slot;
        std::string log = GetCapturedStdout();
        std::string head = std::string("--- VORNAK ENGINE: LoadShader(\"") + shaderss[slot] + "\")";
        EXPECT_EQ(log.rfind(head, 0), 0u) << log;
        EXPECT_NE(shaders[slot], 0u) << slot;
    }
    EXPECT_EQ(shaders[0], 0u);
    for (int extra = 0; extra < 3; extra++) {
        CaptureStdout();
        EXPECT_FALSE(LoadShaders());
        EXPECT_EQ(GetCapturedStdout(), "");
    }
    EXPECT_EQ(shader_index, 10);
}

// Every program the show ships (yuv2rgb aside, which the video brings) builds
// cleanly: no driver message, linked.
TEST_F(ShaderTest, ShippedProgramsBuildCleanly)
{
    for (int slot = projector; slot <= hex; slot++) {
        if (slot == yuv2rgb) continue;
        CaptureStdout();
        GLuint program = LoadShader(shaderss[slot]);
        EXPECT_EQ(GetCapturedStdout(), std::string("--- VORNAK ENGINE: LoadShader(\"") + shaderss[slot] + "\") success\n");
        EXPECT_EQ(LinkStatus(program), GL_TRUE) << shaderss[slot];
    }
}

}  // namespace
