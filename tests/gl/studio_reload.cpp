// The studio's reload dispatcher on a temporary copy of the production's
// shaders, pictures and timeline files, loaded as the show loads them: which
// entry each changed path reaches (once), the one line each reload gives, a
// broken save that keeps what is shown, the two timeline files edited one
// after the other, everything at once, and the watcher feeding it.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/assets.h"
#include "engine/render/image.h"
#include "engine/render/shaders.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/timeline.h"
#include "studio/reload.h"
#include "studio/watch.h"
#include "tests/fixtures/temp_workdir.h"
#include "tests/support/glcontext.h"

#include "tests/fixtures/res_stb_write.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

namespace fs = std::filesystem;

struct StudioReloadTest : testing::Test {
    TempWorkDir dir;

    void SetUp() override
    {
        ASSERT_TRUE(CreateTestGLContext());
        ASSERT_TRUE(dir.Enter("studio_reload"));
        fs::create_directories("data/music");
        const std::string data = VORNAK_SOURCE_DIR "/data/";
        fs::copy(data + "shaders", "data/shaders");
        fs::copy(data + "gfx", "data/gfx");
        fs::copy(data + "music/music.mid", "data/music/music.mid");
        fs::copy(data + "music/mapping.txt", "data/music/mapping.txt");

        CaptureStdout();
        for (int slot = 1; slot < 10; slot++) shaders[slot] = LoadShader(shaderss[slot]);
        for (int i = 0; i < 36; i++) textures[i] = (int)LoadTexture(texturess[i]);
        memset(timeline_trackname, 0, sizeof timeline_trackname);
        LoadMIDIEventList("data/music/music.mid");
        ParseMIDITimeline("data/music/mapping.txt");
        std::string log = GetCapturedStdout();
        ASSERT_EQ(log.find("error"), std::string::npos) << log;
        ASSERT_EQ(mapping_count, 2) << log;
    }
    void TearDown() override
    {
        glUseProgram(0);
        for (int slot = 1; slot < 10; slot++) glDeleteProgram(shaders[slot]);
        glDeleteTextures(36, reinterpret_cast<GLuint*>(textures));
        memset(shaders, 0, sizeof shaders);
        memset(textures, 0, sizeof textures);
        dir.Leave();
    }

    static void Write(const std::string& path, const std::string& bytes)
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    static std::string Read(const std::string& path)
    {
        std::string bytes;
        FILE* f = fopen(path.c_str(), "rb");
        for (int c; f && (c = fgetc(f)) != EOF;) bytes += (char)c;
        if (f) fclose(f);
        return bytes;
    }
};

// What the studio prints for each result, with " +timeline" when the driver
// must be brought to the music time. Reloading prints nothing itself.
std::vector<std::string> Lines(const std::vector<ReloadResult>& results)
{
    std::vector<std::string> lines;
    for (const ReloadResult& r : results) lines.push_back(ReloadLine(r) + (r.timeline_changed ? " +timeline" : ""));
    return lines;
}

std::vector<std::string> Reload(const std::vector<std::string>& paths)
{
    CaptureStdout();
    std::vector<ReloadResult> results = ReloadChangedFiles(paths);
    EXPECT_EQ(GetCapturedStdout(), "");
    return Lines(results);
}

// Level 0's first pixel of a texture, as "r g b".
std::string FirstPixel(GLuint texture)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    std::vector<unsigned char> px((size_t)w * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return px.empty() ? "none" : std::to_string(px[0]) + " " + std::to_string(px[1]) + " " + std::to_string(px[2]);
}

TEST_F(StudioReloadTest, EachPathReachesItsEntryOnce)
{
    const struct {
        std::vector<std::string> paths;
        std::vector<std::string> lines;
        std::vector<int> rebuilt;  // the shader slots that get a new program
    } cases[] = {
        {{"data/shaders/eye.vs", "data/shaders/eye.fs"}, {"studio: reloaded data/shaders/eye"}, {eye}},
        {{"data/gfx/room2.jpg"}, {"studio: reloaded data/gfx/room2.jpg"}, {}},
        {{"data/music/mapping.txt"}, {"studio: reloaded data/music/mapping.txt +timeline"}, {}},
        {{"data/shaders/vhs.fs", "data/gfx/aegis.jpg", "data/music/music.mid", "data/shaders/vhs.vs",
          "data/gfx/aegis.jpg"},
         {"studio: reloaded data/shaders/vhs", "studio: reloaded data/gfx/aegis.jpg",
          "studio: reloaded data/music/music.mid +timeline"},
         {vhs}},
        {{"data/music/music.mid", "data/music/mapping.txt"},
         {"studio: reloaded data/music/music.mid +timeline", "studio: reloaded data/music/mapping.txt +timeline"},
         {}},
        // Editors' own files, what is never loaded, and paths not written as the
        // watcher reports them.
        {{"data/gfx/noise.jpg", "data/gfx/.room2.jpg.swp", "data/shaders/eye.fs~", "data/shaders/4913",
          "data/shaders/nosuch.fs", "data/shaders/eye", "vellumar_shaders/v3f-t2f-c4f.frag",
          "data/music/velorinta.mp3", "data/models/kapsule.obj", "./data/shaders/eye.fs"},
         {},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths.front());
        unsigned int before[10];
        memcpy(before, shaders, sizeof before);
        int textures_before[36];
        memcpy(textures_before, textures, sizeof textures_before);
        EXPECT_EQ(Reload(c.paths), c.lines);
        for (int slot = 1; slot < 10; slot++) {
            bool rebuilt = std::find(c.rebuilt.begin(), c.rebuilt.end(), slot) != c.rebuilt.end();
            EXPECT_EQ(shaders[slot] != before[slot], rebuilt) << shaderss[slot];
        }
        EXPECT_EQ(memcmp(textures, textures_before, sizeof textures_before), 0) << "a picture keeps its texture name";
        if (c.lines.empty()) {
            ReloadResult result;
            for (const std::string& path : c.paths) EXPECT_FALSE(ReloadChangedFile(path, &result)) << path;
        }
    }
}

TEST_F(StudioReloadTest, ABrokenSaveKeepsWhatIsShownAndTheNextGoodOneShows)
{
    // A picture: cut short, then a new one.
    GLuint room = (GLuint)textures[tex_room2];
    std::string shown = FirstPixel(room), jpg = Read("data/gfx/room2.jpg");
    Write("data/gfx/room2.jpg", jpg.substr(0, jpg.size() / 2));
    std::vector<std::string> lines = Reload({"data/gfx/room2.jpg"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("studio: reload failed: data/gfx/room2.jpg: cannot load data/gfx/room2.jpg (", 0), 0u)
        << lines[0];
    EXPECT_EQ(FirstPixel(room), shown);
    std::vector<unsigned char> green(16 * 16 * 3);
    for (size_t i = 0; i < green.size(); i += 3) green[i + 1] = 255;
    ASSERT_TRUE(stbi_write_png("data/gfx/room2.jpg", 16, 16, 3, green.data(), 16 * 3));  // any format under any name
    EXPECT_EQ(Reload({"data/gfx/room2.jpg"}), std::vector<std::string>{"studio: reloaded data/gfx/room2.jpg"});
    EXPECT_EQ(FirstPixel(room), "0 255 0");
    EXPECT_EQ((GLuint)textures[tex_room2], room);

    // A shader pair: a compile error, then the fix.
    GLuint program = shaders[eye];
    std::string source = Read("data/shaders/eye.fs");
    Write("data/shaders/eye.fs", source + "\nthis is no GLSL\n");
    ReloadResult result;
    CaptureStdout();
    ASSERT_TRUE(ReloadChangedFile("data/shaders/eye.fs", &result));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(ReloadLine(result).rfind("studio: reload failed: data/shaders/eye: data/shaders/eye.fs: ", 0), 0u)
        << ReloadLine(result);
    EXPECT_EQ(ReloadLine(result).find('\n'), std::string::npos);
    EXPECT_EQ(shaders[eye], program);
    EXPECT_TRUE(glIsProgram(program));
    Write("data/shaders/eye.fs", source);
    EXPECT_EQ(Reload({"data/shaders/eye.fs"}), std::vector<std::string>{"studio: reloaded data/shaders/eye"});
    EXPECT_FALSE(glIsProgram(program));
}

// The accent track renamed: in the MIDI file and the mapping file, saved one
// after the other (neither fits the other one in use alone), then back in
// one burst; a MIDI file cut short changes nothing.
TEST_F(StudioReloadTest, TimelineFilesEditedOneAfterTheOther)
{
    std::string midi = Read("data/music/music.mid"), mapping = Read("data/music/mapping.txt");
    auto Renamed = [](std::string text, const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos);
        EXPECT_EQ(text.find(from, at + 1), std::string::npos);
        return text.replace(at, from.size(), to);
    };
    int accent = mapping_tracknum[0];
    ASSERT_STREQ(timeline_trackname[accent], "accent");

    Write("data/music/music.mid", Renamed(midi, "accent", "accen2"));
    ReloadResult result;
    ASSERT_TRUE(ReloadChangedFile("data/music/music.mid", &result));
    EXPECT_EQ(ReloadLine(result),
              "studio: reload failed: data/music/music.mid: no track named \"accent\" (mapping row 1)");
    EXPECT_EQ(result.log, "no track named \"accent\" (mapping row 1)\n"
                          "read together: data/music/mapping.txt: line 1: no track named \"accent\"\n");
    EXPECT_STREQ(timeline_trackname[accent], "accent");
    Write("data/music/mapping.txt", Renamed(mapping, "accent", "accen2"));
    EXPECT_EQ(Reload({"data/music/mapping.txt"}),
              std::vector<std::string>{"studio: reloaded data/music/mapping.txt +timeline"});
    EXPECT_STREQ(timeline_trackname[accent], "accen2");
    EXPECT_STREQ(mapping_trackname[0], "accen2");
    EXPECT_EQ(mapping_tracknum[0], accent);

    Write("data/music/music.mid", midi);
    Write("data/music/mapping.txt", mapping);
    EXPECT_EQ(Reload({"data/music/mapping.txt", "data/music/music.mid"}),
              (std::vector<std::string>{"studio: reloaded data/music/music.mid +timeline",
                                        "studio: reloaded data/music/mapping.txt +timeline"}));
    EXPECT_STREQ(mapping_trackname[0], "accent");

    int lengths[64];
    memcpy(lengths, timeline_tracklength, sizeof lengths);
    Write("data/music/music.mid", midi.substr(0, midi.size() - 100));
    std::vector<std::string> lines = Reload({"data/music/music.mid"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("studio: reload failed: data/music/music.mid: cut short: track #", 0), 0u) << lines[0];
    EXPECT_EQ(memcmp(lengths, timeline_tracklength, sizeof lengths), 0);
}

TEST_F(StudioReloadTest, EverythingAtOnce)
{
    unsigned int before[10];
    memcpy(before, shaders, sizeof before);
    CaptureStdout();
    std::vector<ReloadResult> results = ReloadEverything();
    EXPECT_EQ(GetCapturedStdout(), "");
    std::vector<std::string> expected;
    for (int slot = 1; slot < 10; slot++) expected.push_back(std::string("studio: reloaded ") + shaderss[slot]);
    for (int i = 0; i < 36; i++) expected.push_back(std::string("studio: reloaded ") + texturess[i]);
    expected.push_back("studio: reloaded data/music/music.mid +timeline");
    expected.push_back("studio: reloaded data/music/mapping.txt +timeline");
    EXPECT_EQ(Lines(results), expected);
    for (int slot = 1; slot < 10; slot++) EXPECT_NE(shaders[slot], before[slot]);
}

// The studio's loop: an editor saves a pair (the fragment shader through a
// temporary file renamed over it), the watcher reports the burst once it is
// quiet, and the dispatcher rebuilds the pair once.
TEST_F(StudioReloadTest, WatcherToReload)
{
    FileWatcher watcher;
    std::string error;
    ASSERT_TRUE(StartFileWatcher(&watcher, 100, &error)) << error;
    for (const char* folder : {"data/shaders", "data/gfx", "data/music"})
        ASSERT_TRUE(WatchFolder(&watcher, folder, &error)) << error;

    Write("data/shaders/eye.vs", Read("data/shaders/eye.vs"));
    Write("data/shaders/.eye.fs.tmp", Read("data/shaders/eye.fs"));
    fs::rename("data/shaders/.eye.fs.tmp", "data/shaders/eye.fs");
    EXPECT_TRUE(PollFileWatcher(&watcher, 1000).files.empty());
    WatchReport report = PollFileWatcher(&watcher, 1100);
    EXPECT_EQ(report.files,
              (std::vector<std::string>{"data/shaders/.eye.fs.tmp", "data/shaders/eye.fs", "data/shaders/eye.vs"}));
    EXPECT_EQ(Reload(report.files), std::vector<std::string>{"studio: reloaded data/shaders/eye"});
    StopFileWatcher(&watcher);
}

}  // namespace
