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

// What the studio adds to the reloads of pictures, shader pairs and the
// timeline files (whose effects their own tests check): one line per save,
// in order, for broken saves and the good ones after them. The accent track
// is renamed in the MIDI file and the mapping file one after the other
// (neither fits the other one in use alone), then both go back in one burst.
TEST_F(StudioReloadTest, EachSaveGivesItsLine)
{
    const std::string jpg = Read("data/gfx/room2.jpg"), eye_fs = Read("data/shaders/eye.fs");
    const std::string midi = Read("data/music/music.mid"), mapping = Read("data/music/mapping.txt");
    auto Renamed = [](std::string text) {
        size_t at = text.find("accent");
        return at == std::string::npos ? text : text.replace(at, 6, "accen2");
    };
    std::string png;
    {
        std::vector<unsigned char> green(16 * 16 * 3);
        for (size_t i = 0; i < green.size(); i += 3) green[i + 1] = 255;
        ASSERT_TRUE(stbi_write_png("green.png", 16, 16, 3, green.data(), 16 * 3));
        png = Read("green.png");
    }
    struct Save {
        std::vector<std::pair<std::string, std::string>> files;   // path, bytes
        std::vector<std::string> lines;   // a line ending in "(" or ": " is a prefix
    } saves[] = {
        {{{"data/gfx/room2.jpg", jpg.substr(0, jpg.size() / 2)}},
         {"studio: reload failed: data/gfx/room2.jpg: cannot load data/gfx/room2.jpg ("}},
        {{{"data/gfx/room2.jpg", png}}, {"studio: reloaded data/gfx/room2.jpg"}},   // any format under any name
        {{{"data/shaders/eye.fs", eye_fs + "\nthis is no GLSL\n"}},
         {"studio: reload failed: data/shaders/eye: data/shaders/eye.fs: "}},
        {{{"data/shaders/eye.fs", eye_fs}}, {"studio: reloaded data/shaders/eye"}},
        {{{"data/music/music.mid", Renamed(midi)}},
         {"studio: reload failed: data/music/music.mid: no track named \"accent\" (mapping row 1)"}},
        {{{"data/music/mapping.txt", Renamed(mapping)}}, {"studio: reloaded data/music/mapping.txt +timeline"}},
        {{{"data/music/mapping.txt", mapping}, {"data/music/music.mid", midi}},
         {"studio: reloaded data/music/music.mid +timeline", "studio: reloaded data/music/mapping.txt +timeline"}},
        {{{"data/music/music.mid", midi.substr(0, midi.size() - 100)}},
         {"studio: reload failed: data/music/music.mid: cut short: track #"}},
    };
    for (const Save& save : saves) {
        std::vector<std::string> paths;
        for (const auto& [path, bytes] : save.files) {
            Write(path, bytes);
            paths.push_back(path);
        }
        SCOPED_TRACE(paths.front());
        std::vector<std::string> lines = Reload(paths);
        ASSERT_EQ(lines.size(), save.lines.size());
        for (size_t i = 0; i < lines.size(); i++) {
            const std::string& want = save.lines[i];
            bool prefix = want.back() == '(' || want.substr(want.size() - 2) == ": " || want.back() == '#';
            EXPECT_EQ(lines[i].find('\n'), std::string::npos) << lines[i];
            if (prefix)
                EXPECT_EQ(lines[i].rfind(want, 0), 0u) << lines[i];
            else
                EXPECT_EQ(lines[i], want);
        }
    }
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
