// Shader file helpers in a real GL context: reading files, linking a pair,
// leaving out stages, and the fatal compile and link failures.
#include "toolkit/shader.h"

#include "tests/support/glcontext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

// The varying c, written here and read by kFragment, ties the two stages together. The attribute
// vertex feeds gl_Position, so it stays active after linking and glGetAttribLocation can find it.
const char* kVertex =
    "#version 120\n"
    "attribute vec3 vertex;\n"
    "varying vec4 c;\n"
    "void main() { c = vec4(1.0); gl_Position = vec4(vertex, 1.0); }\n";
const char* kFragment =
    "#version 120\n"
    "varying vec4 c;\n"
    "void main() { gl_FragColor = c; }\n";

// Files written for the test under the build directory. The death tests run
// the test again in a child process, which writes the same files.
class ToolkitShader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This style starts the test binary afresh for each death test instead of going on in a
        // plain fork, which would carry over a GL context but none of the other threads its driver
        // may run.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_TRUE(CreateTestGLContext(64, 64));
        dir = VORNAK_BINARY_DIR "/toolkit_shader_files";
        // mkdir fails when an earlier test or the parent process has already made the directory;
        // the test then goes on with the existing one.
        mkdir(dir.c_str(), 0755);
    }
    std::string Write(const char* name, const std::string& text)
    {
        // Text is written by its size and in binary mode, so a NUL inside it reaches the file.
        std::string path = dir + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
        return path;
    }
    static GLint Attached(GLuint program)
    {
        // GL leaves the value untouched when a query fails, so -1 cannot be mistaken for an
        // expected count.
        GLint count = -1;
        glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
        return count;
    }
    static GLint Linked(GLuint program)
    {
        GLint status = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        return status;
    }
    std::string dir;
};

TEST_F(ToolkitShader, ReadsWholeFilesAndReportsMissingOnes)
{
    // The length must be given: 8 letters, a newline, a NUL and 4 letters make 14 bytes, while a
    // plain literal would end at the NUL after 9.
    const std::string text = std::string("line one\n\0tail", 14);
    char* read = shader_read(Write("bytes.txt", text).c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::string(read, 14), text);
    EXPECT_EQ(read[14], '\0');
    free(read);

    // An empty file gives an empty string; null is kept for a file that cannot be opened.
    char* empty = shader_read(Write("empty.vert", "").c_str());
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    free(empty);

    const std::string missing = dir + "/missing.vert";
    testing::internal::CaptureStderr();
    EXPECT_EQ(shader_read(missing.c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to open file \"" + missing + "\".\n");
}

TEST_F(ToolkitShader, LinksAPairAndLeavesOutNamelessStages)
{
    const std::string vert = Write("a.vert", kVertex), frag = Write("a.frag", kFragment);
    GLuint program = shader_load(vert.c_str(), frag.c_str());
    ASSERT_NE(program, 0u);
    EXPECT_EQ(Linked(program), GL_TRUE);
    EXPECT_EQ(Attached(program), 2);
    EXPECT_GE(glGetAttribLocation(program, "vertex"), 0);

    // A null name and an empty name both mean no stage, so one shader is attached instead of two.
    program = shader_load(nullptr, frag.c_str());
    EXPECT_EQ(Attached(program), 1);
    EXPECT_EQ(Linked(program), GL_TRUE);
    program = shader_load(vert.c_str(), "");
    EXPECT_EQ(Attached(program), 1);
}

TEST_F(ToolkitShader, MissingFileLeavesItsStageOut)
{
    const std::string frag = Write("b.frag", kFragment), missing = dir + "/missing.vert";
    testing::internal::CaptureStderr();
    GLuint program = shader_load(missing.c_str(), frag.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unable to open file \"" + missing + "\".\n");
    EXPECT_EQ(Attached(program), 1);
    EXPECT_EQ(Linked(program), GL_TRUE);
}

TEST_F(ToolkitShader, CompileErrorExitsWithTheLog)
{
    const std::string vert = Write("c.vert", kVertex);
    const std::string frag = Write("c.frag", "#version 120\nvoid main() { gl_FragColor = oops; }\n");
    // The exit happens in the child process, whose stderr must contain the undeclared name from
    // the compile log.
    EXPECT_EXIT(shader_load(vert.c_str(), frag.c_str()), ::testing::ExitedWithCode(1),
                "oops");
}

TEST_F(ToolkitShader, LinkErrorExitsWithTheLog)
{
    // Each stage compiles; the fragment stage's input has no writer.
    const std::string vert = Write("d.vert",
                                   "#version 120\nvoid main() { gl_Position = vec4(0.0); }\n");
    const std::string frag = Write("d.frag",
                                   "#version 120\nvarying vec4 unwritten;\n"
                                   "void main() { gl_FragColor = unwritten; }\n");
    EXPECT_EXIT(shader_load(vert.c_str(), frag.c_str()), ::testing::ExitedWithCode(1),
                "unwritten");
}

}  // namespace
