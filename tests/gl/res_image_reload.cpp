// Reloading an image into its texture while the show runs, in a real
// context: a good picture gives the same texture name exactly what a fresh
// load of it gives; a broken one (cut short, not a picture, missing, empty)
// leaves the texture as it was; the bindings and unpack state the show
// relies on are put back.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/image.h"
#include "tests/support/glcontext.h"

#include "tests/fixtures/res_stb_write.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

namespace fs = std::filesystem;

// A picture of w x h: its top rows (the file's first) one colour, the rest another.
std::vector<unsigned char> Picture(int w, int h, const unsigned char top[3], const unsigned char bottom[3])
{
    std::vector<unsigned char> px((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < 3; c++) px[((size_t)y * w + x) * 3 + c] = y < h / 2 ? top[c] : bottom[c];
    return px;
}

const unsigned char RED[3] = {255, 0, 0}, BLUE[3] = {0, 0, 255}, GREEN[3] = {0, 255, 0}, WHITE[3] = {255, 255, 255};

// Everything a texture holds that a reload must set: per level its size,
// format and pixels (up to the first empty level), and the sampling state.
std::string Contents(GLuint texture)
{
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::string s;
    for (int level = 0; level < 16; level++) {
        GLint w = 0, h = 0, format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &format);
        s += "level " + std::to_string(level) + ": " + std::to_string(w) + "x" + std::to_string(h);
        if (w == 0) break;
        s += " format " + std::to_string(format) + " pixels";
        std::vector<unsigned char> px((size_t)w * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        for (unsigned char b : px) s += " " + std::to_string(b);
        s += "\n";
    }
    const GLenum parameters[] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T};
    for (GLenum parameter : parameters) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
        s += " " + std::to_string(value);
    }
    glBindTexture(GL_TEXTURE_2D, (GLuint)bound);
    return s;
}

struct ImageReloadTest : testing::Test {
    std::string dir;
    std::vector<GLuint> made;

    void SetUp() override
    {
        ASSERT_TRUE(CreateTestGLContext());
        char name[] = "/tmp/res_image_reloadXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override
    {
        glDeleteTextures((GLsizei)made.size(), made.data());
        fs::remove_all(dir);
    }

    std::string Path(const std::string& name) { return dir + "/" + name; }

    void WriteJpg(const std::string& name, int w, int h, const unsigned char top[3], const unsigned char bottom[3])
    {
        ASSERT_TRUE(stbi_write_jpg(Path(name).c_str(), w, h, 3, Picture(w, h, top, bottom).data(), 95));
    }
    void WritePng(const std::string& name, int w, int h, const unsigned char top[3], const unsigned char bottom[3])
    {
        ASSERT_TRUE(stbi_write_png(Path(name).c_str(), w, h, 3, Picture(w, h, top, bottom).data(), w * 3));
    }
    void WriteBytes(const std::string& name, const std::string& bytes)
    {
        FILE* f = fopen(Path(name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::string ReadBytes(const std::string& name)
    {
        std::string bytes;
        FILE* f = fopen(Path(name).c_str(), "rb");
        for (int c; f && (c = fgetc(f)) != EOF;) bytes += (char)c;
        if (f) fclose(f);
        return bytes;
    }

    // LoadTexture, quietly (a file it cannot read is logged).
    GLuint Load(const std::string& name, int invert = 1)
    {
        CaptureStdout();
        GLuint texture = LoadTexture(Path(name).c_str(), invert);
        GetCapturedStdout();
        made.push_back(texture);
        return texture;
    }

    // ReloadTexture; anything it prints fails the test.
    bool Reload(GLuint texture, const std::string& name, int invert, std::string* error)
    {
        CaptureStdout();
        bool ok = ReloadTexture(texture, Path(name).c_str(), invert, error);
        EXPECT_EQ(GetCapturedStdout(), "");
        return ok;
    }
};

TEST_F(ImageReloadTest, AGoodPictureReplacesTheOldOneUnderTheSameName)
{
    WritePng("room.png", 64, 32, RED, BLUE);
    GLuint texture = Load("room.png");
    // Smaller, another format, other colours: the texture must equal a fresh
    // load of the new file, for both row orders.
    WriteJpg("new.jpg", 16, 8, GREEN, WHITE);
    for (int invert : {1, 0}) {
        SCOPED_TRACE(invert);
        std::string error = "untouched";
        EXPECT_TRUE(Reload(texture, "new.jpg", invert, &error));
        EXPECT_EQ(error, "");
        EXPECT_EQ(Contents(texture), Contents(Load("new.jpg", invert)));
    }

    // A picture missing at start-up has a texture with no image: it can be
    // added later.
    GLuint empty = Load("added.png");
    WritePng("added.png", 8, 8, BLUE, GREEN);
    std::string error;
    EXPECT_TRUE(Reload(empty, "added.png", 1, &error)) << error;
    EXPECT_EQ(Contents(empty), Contents(Load("added.png")));
}

TEST_F(ImageReloadTest, TheShowsBindingAndUnpackStateArePutBack)
{
    WritePng("a.png", 8, 8, RED, BLUE);
    GLuint texture = Load("a.png"), bound = Load("a.png");
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bound);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // as the console's atlas leaves it
    std::string error;
    ASSERT_TRUE(Reload(texture, "a.png", 1, &error)) << error;
    GLint binding = 0, alignment = 0, active = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &binding);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ((GLuint)binding, bound);
    EXPECT_EQ(alignment, 1);
    EXPECT_EQ(active, GL_TEXTURE1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(ImageReloadTest, ABrokenPictureKeepsTheOldTexture)
{
    WriteJpg("good.jpg", 64, 64, RED, BLUE);
    WritePng("good.png", 64, 64, RED, BLUE);
    std::string jpg = ReadBytes("good.jpg"), png = ReadBytes("good.png");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"jpeg cut in half", jpg.substr(0, jpg.size() / 2)},
        {"jpeg without its last byte", jpg.substr(0, jpg.size() - 1)},
        {"png without its end chunk", png.substr(0, png.size() - 12)},
        {"png cut in half", png.substr(0, png.size() / 2)},
        {"a text file named .jpg", "not a picture\n"},
        {"an empty file", ""},
    };
    WritePng("room.png", 32, 32, GREEN, WHITE);
    GLuint texture = Load("room.png");
    std::string before = Contents(texture);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes("broken.jpg", c.bytes);
        std::string error;
        EXPECT_FALSE(Reload(texture, "broken.jpg", 1, &error));
        EXPECT_EQ(error.rfind("cannot load " + Path("broken.jpg") + " (", 0), 0u) << error;
        EXPECT_EQ(Contents(texture), before);
    }
    std::string error;
    EXPECT_FALSE(Reload(texture, "missing.jpg", 1, &error));
    EXPECT_EQ(error, "cannot load " + Path("missing.jpg") + " (can't fopen)");
    EXPECT_EQ(Contents(texture), before);

    // Names that are no loaded texture are refused before anything is read.
    GLuint unused = 0;
    glGenTextures(1, &unused);  // a name never bound is no texture yet
    for (GLuint name : {0u, NO_IMAGE_TEXTURE, unused}) {
        EXPECT_FALSE(Reload(name, "room.png", 1, &error));
        EXPECT_EQ(error, Path("room.png") + ": texture " + std::to_string(name) + " is not a loaded image");
    }
    glDeleteTextures(1, &unused);
}

}  // namespace
