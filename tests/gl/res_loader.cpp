// The loader scene over its 460 calls, in a real window, on a small copy of
// the show's data layout made at test time: what the nine drawing calls of
// ten show, which item each tenth call loads, when loading ends, and that
// nothing is loaded again afterwards.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/models/models.h"
#include "engine/render/assets.h"
#include "engine/render/shaders.h"
#include "engine/scenes/loader.h"
#include "tests/fixtures/res_scenes.h"
#include "tests/support/glcontext.h"

#include "tests/fixtures/res_stb_write.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

using namespace res_scenes;

// Display callbacks since the last reset. A posted redisplay reaches CountDisplay only when
// glutMainLoopEvent runs, so the tests pump events before reading the count.
int redisplays = 0;
void CountDisplay() { redisplays++; }

// Image i of the table is an 8 x 4 picture of one colour, told apart by index.
void ImageColour(int i, unsigned char rgb[3])
{
    // For i from 0 to 35 red runs from 0 to 245 in steps of 7 without wrapping, so red alone tells
    // the pictures apart. Index 35 gives (245, 80, 15).
    rgb[0] = (unsigned char)(i * 7);
    rgb[1] = (unsigned char)(255 - i * 5);
    rgb[2] = (unsigned char)(i * 37 % 256);
}

struct LoaderTest : ::testing::Test {
    std::string dir;
    char cwd[4096] = {};

    void SetUp() override
    {
        ASSERT_TRUE(CreateTestGLContext());
        char name[] = "/tmp/res_loaderXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        // Saved before the chdir below, so that TearDown can go back.
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        ASSERT_EQ(RunShell("mkdir -p '" + dir + "/data/gfx' '" + dir + "/data/models'"), 0);
        // The shaders are the real ones, reached through a link; pictures and models are
        // generated. The data directory must already exist for the link to be made.
        ASSERT_EQ(symlink(VORNAK_SOURCE_DIR "/data/shaders", (dir + "/data/shaders").c_str()), 0);
        // From here on the relative paths of the tables and models resolve inside the temporary
        // tree, so the writes below must come after this.
        ASSERT_EQ(chdir(dir.c_str()), 0);

        for (int i = 0; i < 36; i++) {  // every entry but noise.jpg, which must never be opened
            unsigned char rgb[3], px[8 * 4 * 3];
            ImageColour(i, rgb);
            for (int k = 0; k < 8 * 4; k++) memcpy(px + k * 3, rgb, 3);
            std::string path = texturess[i];
            // The ending of the table's name picks the writer; anything other than .png is written
            // as JPEG.
            bool png = path.substr(path.size() - 4) == ".png";
            ASSERT_TRUE(png ? stbi_write_png(path.c_str(), 8, 4, 3, px, 8 * 3)
                            : stbi_write_jpg(path.c_str(), 8, 4, 3, px, 95)) << path;
        }
        unsigned char white[3] = {255, 255, 255};
        ASSERT_TRUE(stbi_write_png("data/models/kapsule.png", 1, 1, 3, white, 3));
        aiMaterial* skin = new aiMaterial;
        // The exported material names this picture by the same relative path that the test later
        // looks up in textureIdMap.
        AddTexture(skin, "data/models/kapsule.png");
        aiScene* capsule = Scene({Quad(0, 0, 1, 1)}, {skin}, Node("kapsule", {0}));
        ASSERT_TRUE(Export(capsule, "obj", "data/models/kapsule.obj"));
        // Deleting the scene also frees the meshes, materials and nodes it holds, so skin is not
        // deleted separately.
        delete capsule;
        aiScene* logo = Scene({Quad(0, 0, 1, 1)}, {}, Node("zandomer", {0}));
        ASSERT_TRUE(Export(logo, "3ds", "data/models/zandomer.3ds"));
        delete logo;

        glutDisplayFunc(CountDisplay);
        // Pumped here so that display events from the window's creation are not counted against
        // the first Loader() call.
        for (int i = 0; i < 5; i++) glutMainLoopEvent();  // the window's own first events
    }
    void TearDown() override
    {
        (void)chdir(cwd);
        // rm removes the shaders link itself and does not follow it, so the source tree's shaders
        // stay.
        RunShell("rm -rf '" + dir + "'");
    }
    static int RunShell(const std::string& command) { return system(command.c_str()); }
};

// What the window shows: its pixel as the X server has it.
TestPixel Shown()
{
    Display* display = glXGetCurrentDisplay();
    XImage* image = XGetImage(display, glXGetCurrentDrawable(), 320, 180, 1, 1, AllPlanes, ZPixmap);
    TestPixel p{};
    // The pixel is still all zero here, so a failed grab fails the colour checks instead of
    // passing by chance.
    if (!image) return p;
    unsigned long v = XGetPixel(image, 0, 0);
    // The shifts fit a visual with 8 bits per channel and red in the highest of the three bytes;
    // another layout would need shifts taken from the masks.
    p.r = (unsigned char)((v & image->red_mask) >> 16);
    p.g = (unsigned char)((v & image->green_mask) >> 8);
    p.b = (unsigned char)(v & image->blue_mask);
    p.a = 255;
    XDestroyImage(image);
    return p;
}

TestPixel Read(GLenum buffer)
{
    // Framebuffer 0 is the window; without this the read would come from whichever framebuffer was
    // left bound. GL_BACK is selected again afterwards for later reads.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glReadBuffer(buffer);
    TestPixel p = ReadTestPixel(320, 180);
    glReadBuffer(GL_BACK);
    return p;
}

TEST_F(LoaderTest, LoadsOneItemEveryTenthCallAndFinishesOnThe460th)
{
    std::string all;
    int shader_lines = 0;
    // 460 calls are 46 loading turns: 9 shaders, 36 pictures, then one turn for both models.
    for (int call = 1; call <= 460; call++) {
        SCOPED_TRACE(call);
        // Mark the back buffer, so a call that draws nothing leaves the mark.
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        redisplays = 0;
        CaptureStdout();
        Loader();
        std::string log = GetCapturedStdout();
        // Must follow Loader(), so that a redisplay it posted is delivered before redisplays is
        // checked.
        glutMainLoopEvent();
        all += log;
        EXPECT_EQ(assets_loaded, call == 460);

        if (call % 10 != 0) {
            ASSERT_TRUE(log.empty()) << log;
            // A drawing call is checked in the window because the back buffer is undefined after a
            // swap; this also proves that the picture was really presented.
            TestPixel shown = Shown();
            EXPECT_EQ(shown.r, 255);
            EXPECT_EQ(shown.g, 255);
            EXPECT_NEAR(shown.b, 245, 1);  // 0.96
            EXPECT_EQ(redisplays, 1) << "each drawing call asks for the next display itself";
            continue;
        }
        // With nothing drawn or swapped, the back buffer still holds the red mark. Green tells the
        // two apart: 0 in the mark, 255 in the loader's picture.
        TestPixel back = Read(GL_BACK);
        EXPECT_EQ(back.r, 255);
        EXPECT_EQ(back.g, 0) << "a loading call draws nothing";
        EXPECT_EQ(redisplays, 0) << "a loading call leaves the next display to the timer";
        // Call 10 gives item 1 and shaders[1], call 90 shaders[9], call 100 item 10 and
        // textures[0], call 450 textures[35], and call 460 item 46, the models.
        int item = call / 10;  // 1..46
        if (item <= 9) {
            EXPECT_EQ(log.rfind(std::string("--- VORNAK ENGINE: LoadShader(\"") + shaderss[item] + "\")", 0), 0u) << log;
            EXPECT_NE(shaders[item], 0u);
            shader_lines++;
        } else if (item <= 45) {
            EXPECT_EQ(log, "") << "images load silently";
            EXPECT_NE(textures[item - 10], 0);
            // The next slot must still be 0, which relies on the textures not having been loaded
            // earlier in the process. Item 45 is left out because it loads the last picture, index
            // 35.
            if (item < 45) {
                EXPECT_EQ(textures[item - 9], 0) << "one image per loading call";
            }
        } else {
            EXPECT_EQ(log,
                      "--- VORNAK ENGINE: Import3DFromFile(\"data/models/kapsule.obj\") success\n"
                      "--- VORNAK ENGINE: Import3DFromFile(\"data/models/zandomer.3ds\") success\n");
        }
    }
    EXPECT_EQ(shader_lines, 9);
    // noise.jpg was never written, so an attempt to load it would have logged its path.
    EXPECT_EQ(all.find("noise"), std::string::npos);
    EXPECT_EQ(shaders[0], 0u);

    // The table order holds: entry 35 is zandogon.png, read back exactly.
    unsigned char expected[3], got[4 * 8 * 4];
    // PNG is lossless, so the match is exact, and the picture has one colour, so row order does
    // not matter. The buffer holds 8 x 4 RGBA texels.
    ImageColour(35, expected);
    glBindTexture(GL_TEXTURE_2D, textures[tex_zandogon]);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got);
    EXPECT_EQ(got[0], expected[0]);
    EXPECT_EQ(got[1], expected[1]);
    EXPECT_EQ(got[2], expected[2]);
    ASSERT_NE(kapsule, nullptr);
    ASSERT_NE(zandothree, nullptr);
    // One for each imported model; the same check after the extra calls shows that neither was
    // imported again.
    EXPECT_EQ(kolmedeeindex, 2);
    // at() throws for a path that was never registered, which fails the test instead of adding an
    // empty entry.
    EXPECT_TRUE(glIsTexture(textureIdMap.at("data/models/kapsule.png")));

    // Should scene 0 stay current, nothing more is drawn or loaded.
    for (int call = 0; call < 25; call++) {
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        redisplays = 0;
        CaptureStdout();
        Loader();
        // Called directly as well: it must still report success, but print nothing and import
        // nothing.
        EXPECT_TRUE(Load3DAssets());
        EXPECT_EQ(GetCapturedStdout(), "");
        glutMainLoopEvent();
        EXPECT_EQ(redisplays, 0);
        EXPECT_EQ(Read(GL_BACK).g, 0);
    }
    EXPECT_EQ(kolmedeeindex, 2);
    EXPECT_TRUE(assets_loaded);
}

}  // namespace
