// Takes in the offline capture: `vornak-capture --takes` plays a take file
// (written here with WriteTake) through the default mapping's live rows, the
// same on every run, and the picture shows it; a muted take does not play.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/timeline/takes.h"
#include "tests/fixtures/capture_run.h"

namespace fs = std::filesystem;

namespace {

// A show folder with its data linked and a take in data/takes: a pad on
// channel 10, which the default mapping's live rows send to slots 0 and 1,
// read by the eye scene (188.737-264 s).
std::string MakeShowFolder(double note_ms)
{
    fs::path dir = CaptureTempDir() + "/show";
    fs::path source = VORNAK_SOURCE_DIR;
    fs::create_directories(dir / "data/takes");
    for (const char* d : {"data/shaders", "data/gfx", "data/models", "data/video", "data/music"})
        fs::create_directory_symlink(source / d, dir / d);
    for (const char* d : {"vellumar_shaders", "vellumar_fonts"}) fs::create_directory_symlink(source / d, dir / d);
    Take take;
    take.name = "take-001";
    int pads = TakeTrackIndex(&take, "pads:out ch 10");
    const unsigned char hit[3] = {0x99, 60, 100}, release[3] = {0x89, 60, 0};
    TakeAddMIDI(&take, pads, note_ms, hit, 3);
    TakeAddMIDI(&take, pads, note_ms + 200.0, release, 3);
    std::string error;
    EXPECT_TRUE(WriteTake(take, (dir / "data/takes/take-001.mid").string(), &error)) << error;
    return dir;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every frame of the range, by name.
std::vector<std::string> Frames(const std::string& folder, const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"--no-video", "--frames-dir", folder};
    all.insert(all.end(), args.begin(), args.end());
    ChildProcess run = RunCapture(all);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(TakesCapture, ATakePlaysTheSameOnEveryRunAndChangesThePicture)
{
    // 30 frames a second from 189.0 s; the pad falls in frame 5673
    // (189.1 s x 30).
    const double note_ms = 189100.0;
    std::string dir = MakeShowFolder(note_ms);
    std::vector<std::string> range = {"--data", dir, "--from", "189.0", "--to", "189.5", "--fps", "30",
                                      "--size", "320x180"};
    std::vector<std::string> with_takes = range;
    with_takes.push_back("--takes");
    std::string base = CaptureTempDir();
    std::vector<std::string> first = Frames(base + "/first", with_takes);
    std::vector<std::string> second = Frames(base + "/second", with_takes);
    std::vector<std::string> plain = Frames(base + "/plain", range);
    ASSERT_EQ(first.size(), 15u);
    ASSERT_EQ(second, first);
    ASSERT_EQ(plain, first);

    long note_frame = (long)(TakeTickMs(TakeTickAt(note_ms)) * 30 / 1000.0);
    bool changed = false;
    for (const std::string& name : first) {
        SCOPED_TRACE(name);
        std::string a = ReadFile(base + "/first/" + name);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == ReadFile(base + "/second/" + name)) << "two runs with the take differ";
        long number = std::stol(name.substr(6, 6));
        bool same = a == ReadFile(base + "/plain/" + name);
        // Before the pad, the take has done nothing yet.
        if (number < note_frame) {
            EXPECT_TRUE(same) << "changed before the take's first event";
        }
        changed = changed || !same;
    }
    EXPECT_TRUE(changed) << "the take's pad left every picture as it is without --takes";

    // Muted, the take plays no more: every frame as without --takes.
    std::ofstream(dir + "/data/takes/muted.txt") << "take-001\n";
    std::vector<std::string> muted = Frames(base + "/muted", with_takes);
    ASSERT_EQ(muted, plain);
    for (const std::string& name : muted)
        EXPECT_TRUE(ReadFile(base + "/muted/" + name) == ReadFile(base + "/plain/" + name)) << name;
}

}  // namespace
