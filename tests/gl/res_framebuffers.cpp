// The render targets in a real context: the reshape log, three complete
// targets of the window's size with the documented formats, the scene image
// starting opaque black, recreation on later events, and the fatal path.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/render/framebuffers.h"
#include "engine/show/frameloop.h"
#include "engine/show/heap.h"
#include "tests/support/glcontext.h"
#include "tests/support/process.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

struct FramebufferTest : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(CreateTestGLContext()); }
};

std::string ReshapeLog(int w, int h)
{
    std::string size = std::to_string(w) + "x" + std::to_string(h);
    std::string complete = "\tInitFBO() status: GL_FRAMEBUFFER_COMPLETE\n";
    return "--- VORNAK ENGINE: reshape event: " + size + "\n\tframebuffer size: " + size + "\n" +
           complete + complete + complete;
}

GLint TexParam(GLuint tex, GLenum pname)
{
    glBindTexture(GL_TEXTURE_2D, tex);
    GLint value = 0;
    if (pname == GL_TEXTURE_WIDTH || pname == GL_TEXTURE_HEIGHT || pname == GL_TEXTURE_INTERNAL_FORMAT) {
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, pname, &value);
    } else {
        glGetTexParameteriv(GL_TEXTURE_2D, pname, &value);
    }
    return value;
}

void ExpectTarget(GLuint framebuffer, GLuint tex, GLuint depth, int w, int h)
{
    ASSERT_NE(framebuffer, 0u);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), (GLenum)GL_FRAMEBUFFER_COMPLETE_EXT);
    GLint attached = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &attached);
    EXPECT_EQ((GLuint)attached, tex);
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &attached);
    EXPECT_EQ((GLuint)attached, depth);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    EXPECT_EQ(TexParam(tex, GL_TEXTURE_WIDTH), w);
    EXPECT_EQ(TexParam(tex, GL_TEXTURE_HEIGHT), h);
    EXPECT_EQ(TexParam(tex, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA8);
    EXPECT_EQ(TexParam(tex, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParam(tex, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(TexParam(tex, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(TexParam(tex, GL_TEXTURE_WRAP_T), GL_REPEAT);

    GLint value = 0;
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_WIDTH_EXT, &value);
    EXPECT_EQ(value, w);
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_HEIGHT_EXT, &value);
    EXPECT_EQ(value, h);
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_INTERNAL_FORMAT_EXT, &value);
    EXPECT_EQ(value, GL_DEPTH_COMPONENT24);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
}

void ExpectOpaqueBlackSceneImage(int w, int h)
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    for (int corner = 0; corner < 4; corner++) {
        TestPixel p = ReadTestPixel(corner % 2 ? w - 1 : 0, corner / 2 ? h - 1 : 0);
        EXPECT_EQ(p.r, 0);
        EXPECT_EQ(p.g, 0);
        EXPECT_EQ(p.b, 0);
        EXPECT_EQ(p.a, 255);
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

// What every reshape event leaves behind, whatever its size.
void ExpectReshapeResult(int w, int h)
{
    EXPECT_EQ(g_Width, w);
    EXPECT_EQ(g_Height, h);
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);
    glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, fake_framebuffer_tex);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], w);
    EXPECT_EQ(viewport[3], h);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat p[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    double f = 1.0 / tan(65.0 / 2.0 * M_PI / 180.0);
    EXPECT_NEAR(p[0], f * h / w, 1e-4);
    EXPECT_NEAR(p[5], f, 1e-4);
    EXPECT_NEAR(p[14], 2.0 * 1000.0 * 0.001 / (0.001 - 1000.0), 1e-6);

    GLuint names[] = {fb, fb_tex, depth_rb, fb2, fb_tex2, depth_rb2, fake_framebuffer, fake_framebuffer_tex, depth_rb3};
    for (GLuint a : names)
        EXPECT_NE(a, 0u);
    ExpectTarget(fb, fb_tex, depth_rb, w, h);
    ExpectTarget(fb2, fb_tex2, depth_rb2, w, h);
    ExpectTarget(fake_framebuffer, fake_framebuffer_tex, depth_rb3, w, h);
    ExpectOpaqueBlackSceneImage(w, h);
}

TEST_F(FramebufferTest, EventsCreateAndRecreateTheTargets)
{
    CaptureStdout();
    reshape(640, 360);
    EXPECT_EQ(GetCapturedStdout(), ReshapeLog(640, 360));
    ExpectReshapeResult(640, 360);

    // Draw into the scene image, then resize: it must come back black, and
    // the old objects must be gone.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    GLuint old_fb = fb, old_tex = fb_tex, old_depth = depth_rb3;

    CaptureStdout();
    reshape(333, 201);
    EXPECT_EQ(GetCapturedStdout(), ReshapeLog(333, 201));
    ExpectReshapeResult(333, 201);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
    EXPECT_EQ(clear[3], 1.0f);
    // Names may be reused by GL; what matters is that nothing leaked: every
    // live name is one of the new targets'.
    for (GLuint old : {old_fb})
        EXPECT_TRUE(old == fb || old == fb2 || old == fake_framebuffer || !glIsFramebufferEXT(old));
    EXPECT_TRUE(old_tex == fb_tex || old_tex == fb_tex2 || old_tex == fake_framebuffer_tex || !glIsTexture(old_tex));
    EXPECT_TRUE(old_depth == depth_rb || old_depth == depth_rb2 || old_depth == depth_rb3 ||
                !glIsRenderbufferEXT(old_depth));
}

TEST_F(FramebufferTest, ZeroSizeEventIsLoggedAndIgnored)
{
    reshape(320, 180);
    GLuint names[] = {fb, fb_tex, fake_framebuffer, fake_framebuffer_tex};
    for (int w : {0, 320}) {
        int h = w ? 0 : 180;
        CaptureStdout();
        reshape(w, h);
        EXPECT_EQ(GetCapturedStdout(), "--- VORNAK ENGINE: reshape event: " + std::to_string(w) + "x" +
                                           std::to_string(h) + "\n");
        EXPECT_EQ(g_Width, 320);
        EXPECT_EQ(g_Height, 180);
        EXPECT_EQ(fb, names[0]);
        EXPECT_EQ(fb_tex, names[1]);
        EXPECT_EQ(fake_framebuffer, names[2]);
        EXPECT_EQ(fake_framebuffer_tex, names[3]);
        ExpectTarget(fake_framebuffer, fake_framebuffer_tex, depth_rb3, 320, 180);
    }
}

// The show keeps freed memory in its heap (KeepFreedMemory). When the window
// shrinks, the larger targets' memory must go back to the system, or the
// largest size ever seen stays resident for the rest of the run.
TEST_F(FramebufferTest, ShrinkingTheWindowHandsTheLargerTargetsBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps freed memory on purpose";
#endif
    KeepFreedMemory();
    CaptureStdout();
    const int w = 1920, h = 1080;
    reshape(w, h);
    // Every page of both working images written from here, one row at a
    // time: resident, and held by no draw the driver might still finish
    // later, so they are freed when the targets are deleted.
    std::vector<unsigned char> row((size_t)w * 4, 0x80);
    for (GLuint tex : {fb_tex, fb_tex2}) {
        glBindTexture(GL_TEXTURE_2D, tex);
        for (int y = 0; y < h; y++) glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
    }
    glFinish();
    long large = ResidentKb();
    reshape(640, 360);
    long small = ResidentKb();
    GetCapturedStdout();
    const long images_kb = 2L * w * h * 4 / 1024;
    EXPECT_GE(large - small, images_kb * 3 / 4) << "resident " << large << " kB at " << w << "x" << h << ", "
                                                 << small << " kB at 640x360";
}

// Targets larger than the driver allows cannot be completed: the error line
// follows the size line and the process ends with status 1.
TEST(FramebufferDeathTest, IncompleteTargetEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(CreateTestGLContext());
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    int w = max_size * 2;
    std::string expected = "^--- VORNAK ENGINE: reshape event: " + std::to_string(w) +
                           "x16\n\tframebuffer size: " + std::to_string(w) +
                           "x16\n\tInitFBO\\(\\) error: status != GL_FRAMEBUFFER_COMPLETE\n$";
    EXPECT_EXIT(
        {
            fflush(stdout);
            dup2(2, 1);  // the log goes to standard output; the matcher reads standard error
            reshape(w, 16);
        },
        ::testing::ExitedWithCode(1), expected);
}

// Without framebuffer objects nothing of the show can be drawn: an orderly
// stop with a message, instead of calls through null entry points.
TEST(FramebufferDeathTest, MissingExtensionEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(CreateTestGLContext());
    EXPECT_EXIT(
        {
            fflush(stdout);
            dup2(2, 1);
            __GLEW_EXT_framebuffer_object = GL_FALSE;
            reshape(64, 64);
        },
        ::testing::ExitedWithCode(1),
        "^--- VORNAK ENGINE: reshape event: 64x64\n\tInitFBO\\(\\) error: GL_EXT_framebuffer_object is not supported\n$");
}

}  // namespace
