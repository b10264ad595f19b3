// The post pass in a real context: the console over the scene image only in
// scenes 1 and 3 with the pixel projection, the vhs uniforms and the state
// the pass leaves, a clean picture with "effu" 0 and a visible tape look
// with 1, and the fixed-function fallback before the program exists.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cmath>
#include <vector>

#include "engine/console/console.h"
#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "engine/render/postpass.h"
#include "engine/render/shaders.h"
#include "engine/show/frameloop.h"
#include "engine/show/playlist.h"
#include "tests/support/glcontext.h"
#include "toolkit/shader.h"

namespace {

const int W = 640, H = 360;

struct PostPassTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(CreateTestGLContext(W, H));
        testing::internal::CaptureStdout();
        reshape(W, H);
        shaders[vhs] = LoadShader("data/shaders/vhs");
        testing::internal::GetCapturedStdout();
        glEnable(GL_TEXTURE_2D);  // as start-up leaves it
        console = console_new();
        shader = shader_load("vellumar_shaders/v3f-t2f-c4f.vert", "vellumar_shaders/v3f-t2f-c4f.frag");
        for (int i = 0; i < 6; i++) console_print(console, u"MMMMMMMMMMMMMMMMMMMMMMMMMMMMMM\n");
    }
    void SetUp() override
    {
        current_scene = 2;
        millis = 0;
        scene_start_millis = 0;
    }
};

// Fills the scene image with one colour.
void FillSceneImage(float r, float g, float b)
{
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<unsigned char> ReadAll(GLuint framebuffer)
{
    std::vector<unsigned char> px((size_t)W * H * 4);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    if (framebuffer == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return px;
}

int CountDifferent(const std::vector<unsigned char>& px, unsigned char r, unsigned char g, unsigned char b)
{
    int n = 0;
    for (size_t i = 0; i < px.size(); i += 4)
        if (std::abs(px[i] - r) > 2 || std::abs(px[i + 1] - g) > 2 || std::abs(px[i + 2] - b) > 2) n++;
    return n;
}

TEST_F(PostPassTest, ConsoleIsDrawnOnlyInScenesOneAndThree)
{
    for (int scene = 0; scene <= 7; scene++) {
        SCOPED_TRACE(scene);
        current_scene = scene;
        for (mat4* m : {&model, &view, &projection}) mat4_set_zero(m);
        FillSceneImage(0.2f, 0.2f, 0.2f);
        VHSPost(0.0f);
        int text = CountDifferent(ReadAll(fake_framebuffer), 51, 51, 51);
        if (scene == 1 || scene == 3) {
            EXPECT_GT(text, 2000) << "console text over the scene image";
            // Window pixels, origin bottom-left: 2/W and 2/H on the diagonal.
            EXPECT_FLOAT_EQ(projection.m00, 2.0f / W);
            EXPECT_FLOAT_EQ(projection.m11, 2.0f / H);
            EXPECT_FLOAT_EQ(projection.m22, -1.0f);
            EXPECT_FLOAT_EQ(projection.m30, -1.0f);
            EXPECT_FLOAT_EQ(projection.m31, -1.0f);
            EXPECT_FLOAT_EQ(projection.m33, 1.0f);
            for (int k = 0; k < 16; k++) {
                float identity = k % 5 == 0 ? 1.0f : 0.0f;
                EXPECT_EQ(model.data[k], identity);
                EXPECT_EQ(view.data[k], identity);
            }
        } else {
            EXPECT_EQ(text, 0);
            EXPECT_EQ(projection.m00, 0.0f) << "matrices untouched";
        }
    }
}

TEST_F(PostPassTest, SetsTheUniformsAndLeavesItsState)
{
    current_scene = 5;
    millis = 195000.0f;
    scene_start_millis = 188737.0f;
    glEnable(GL_BLEND);
    glActiveTexture(GL_TEXTURE1);
    glClearColor(1, 1, 1, 1);
    glClearDepth(0.5);
    VHSPost(1.0f);

    GLuint program = shaders[vhs];
    auto uniform = [&](const char* name) {
        float v = -1;
        glGetUniformfv(program, glGetUniformLocation(program, name), &v);
        return v;
    };
    EXPECT_EQ(uniform("width"), (float)W);
    EXPECT_EQ(uniform("height"), (float)H);
    EXPECT_FLOAT_EQ(uniform("time"), (195000.0f - 188737.0f) / 100.0f);
    EXPECT_EQ(uniform("effu"), 1.0f);
    GLint sampler = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "texture0"), &sampler);
    EXPECT_EQ(sampler, 0);

    GLint value = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &value);
    EXPECT_EQ(value, 0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ((GLuint)value, program);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ((GLuint)value, fake_framebuffer_tex);
    float clear[4], depth = 0;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    for (float c : clear) EXPECT_EQ(c, 0.0f);
    EXPECT_EQ(depth, 1.0f);
}

// "effu" 0 hands the picture to the window untouched, over the whole window;
// "effu" 1 gives a visible but gentle tape look.
TEST_F(PostPassTest, EffectIsCleanWhenOffAndTapeLikeWhenOn)
{
    // A picture with structure: four coloured quadrants.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    glEnable(GL_SCISSOR_TEST);
    const float colours[4][3] = {{0.8f, 0.2f, 0.1f}, {0.1f, 0.6f, 0.3f}, {0.2f, 0.3f, 0.9f}, {0.5f, 0.5f, 0.5f}};
    for (int q = 0; q < 4; q++) {
        glScissor(q % 2 * W / 2, q / 2 * H / 2, W / 2, H / 2);
        glClearColor(colours[q][0], colours[q][1], colours[q][2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    std::vector<unsigned char> scene = ReadAll(fake_framebuffer);

    millis = 4321.0f;
    VHSPost(0.0f);
    std::vector<unsigned char> clean = ReadAll(0);
    size_t differing = 0;
    for (size_t i = 0; i < scene.size(); i += 4)
        if (std::abs(scene[i] - clean[i]) > 1 || std::abs(scene[i + 1] - clean[i + 1]) > 1 ||
            std::abs(scene[i + 2] - clean[i + 2]) > 1)
            differing++;
    EXPECT_EQ(differing, 0u) << "effu 0 must pass the picture through, every pixel";

    VHSPost(1.0f);
    std::vector<unsigned char> tape = ReadAll(0);
    // Scanlines: in the grey quadrant, even rows are brighter than odd ones.
    double even = 0, odd = 0, total_in = 0, total_out = 0;
    for (int y = H / 2 + 20; y < H - 20; y++)
        for (int x = W / 2 + 40; x < W - 40; x++) {
            size_t i = ((size_t)y * W + x) * 4;
            (y % 2 ? odd : even) += tape[i + 1];
        }
    EXPECT_GT(even, odd * 1.08);
    for (size_t i = 0; i < scene.size(); i += 4) {
        total_in += scene[i] + scene[i + 1] + scene[i + 2];
        total_out += tape[i] + tape[i + 1] + tape[i + 2];
    }
    EXPECT_NEAR(total_out / total_in, 1.0, 0.2) << "tasteful: the picture keeps its brightness";
    // Chroma fringe: red and blue edges no longer line up at the vertical
    // border between the red and green quadrants.
    size_t changed = 0;
    for (size_t i = 0; i < scene.size(); i += 4)
        if (std::abs(scene[i] - tape[i]) > 12) changed++;
    EXPECT_GT(changed, scene.size() / 4 / 10) << "the tape look is visible";
}

// Before the loader has built the program, the quad is still drawn (by the
// fixed-function pipeline) and the pass makes no GL error.
TEST_F(PostPassTest, WorksBeforeTheProgramIsLoaded)
{
    GLuint program = shaders[vhs];
    shaders[vhs] = 0;
    FillSceneImage(0.0f, 0.4f, 0.8f);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    while (glGetError() != GL_NO_ERROR) {}
    VHSPost(0.0f);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    std::vector<unsigned char> window = ReadAll(0);
    EXPECT_EQ(CountDifferent(window, 0, 102, 204), 0) << "the whole window shows the scene image's colour";
    shaders[vhs] = program;
}

}  // namespace
