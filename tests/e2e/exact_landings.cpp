// Every way into the show lands on the frame the audience sees. The
// audience's frames are those of one capture of the whole show from 0; then
// - a capture that starts at a moment of each scene (three moments each,
//   one of them in the eye scene's first frames, whose picture builds on the
//   lead mask's last ones) gives, byte for byte, that capture's first frame
//   there and the next two;
// - the studio, paused and sent to a moment by OSC, saves (once its
//   pre-roll is done) that capture's picture of the moment, pixel for
//   pixel, in the scenes that build up over frames.
// test-labels: long
#include <gtest/gtest.h>

#include <lo/lo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/live_peers.h"
#include "tests/support/process.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

namespace fs = std::filesystem;

namespace {

const std::string kCapture = VORNAK_BINARY_DIR "/vornak-capture";
const std::string kVornak = VORNAK_BINARY_DIR "/vornak";

// Moments on the 60 fps grid, three per scene; the video scene's lie
// between two of the video's pictures.
const char* const kMoments[] = {
    "2.000",   "9.500",   "15.750",    // lead mask: the first typed key at 15.75 s
    "120.000", "135.500", "148.500",   // cop
    "150.050", "166.350", "183.950",   // video
    "184.500", "186.000", "188.700",   // long
    "188.800", "200.000", "263.900",   // eye: 188.8 s is before its first clear
    "264.100", "285.000", "299.900",   // red circle
    "300.100", "305.000", "311.000",   // logo
};

// The frame's picture and the two after it.
std::vector<std::string> FramesOf(const std::string& at)
{
    double t = std::stod(at);
    std::vector<std::string> times;
    for (int k = 0; k < 3; k++) {
        char text[32];
        snprintf(text, sizeof text, "%.3f", t + k / 60.0 + 1e-9);
        times.push_back(text);
    }
    return times;
}

std::string PictureName(const std::string& at)
{
    char name[64];
    snprintf(name, sizeof name, "at-%07.3f.png", std::stod(at));
    return name;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A PNG file's pixels (the studio and the capture write their files each
// their own way).
std::vector<unsigned char> Pixels(const std::string& path)
{
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!data) return {};
    std::vector<unsigned char> pixels(data, data + (size_t)w * h * 3);
    stbi_image_free(data);
    return pixels;
}

std::string Join(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
    return text;
}

ChildProcess RunCapture(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {kCapture};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess child;
    EXPECT_TRUE(StartChild(&child, argv, VORNAK_SOURCE_DIR, {"SDL_AUDIODRIVER=dummy"}));
    EXPECT_TRUE(WaitForExit(&child, 900));
    EXPECT_EQ(child.status, 0) << child.err;
    return child;
}

class ExactLandings : public testing::Test {
protected:
    // The whole show's capture, once: its pictures at every moment.
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/vornak-exact-XXXXXX";
        dir = mkdtemp(tmpl);
        std::vector<std::string> times;
        for (const char* at : kMoments)
            for (const std::string& t : FramesOf(at)) times.push_back(t);
        RunCapture({"--no-video", "--to", "311.1", "--png-at", Join(times), "--png-dir", dir + "/whole"});
    }
    static void TearDownTestSuite()
    {
        if (!getenv("KEEP")) fs::remove_all(dir);
    }

    static std::string dir;
};

std::string ExactLandings::dir;

TEST_F(ExactLandings, ACaptureFromAnyMomentHasTheWholeShowsFrames)
{
    for (const char* at : kMoments) {
        SCOPED_TRACE(std::string("from ") + at);
        std::string out = dir + "/from-" + at;
        double to = std::stod(at) + 0.05;
        RunCapture({"--no-video", "--from", at, "--to", std::to_string(to), "--png-at", Join(FramesOf(at)),
                    "--png-dir", out});
        for (const std::string& t : FramesOf(at)) {
            std::string whole = Read(dir + "/whole/" + PictureName(t));
            ASSERT_FALSE(whole.empty()) << t;
            EXPECT_TRUE(Read(out + "/" + PictureName(t)) == whole) << "the frame at " << t << " differs";
        }
    }
}

TEST_F(ExactLandings, TheStudiosPausedLandingBecomesTheWholeShowsFrame)
{
    int port = FreeUdpPort();
    std::string folder = dir + "/studio";
    fs::create_directories(folder);
    ChildProcess run;
    ASSERT_TRUE(StartChild(&run,
                           {kVornak, "--studio", "--no-audio", "--data", VORNAK_SOURCE_DIR, "--osc",
                            std::to_string(port), "--from", "250"},
                           folder, {"SDL_AUDIODRIVER=dummy"}));
    size_t seen = 0;
    ASSERT_EQ(NextLineStartingWith(&run, &seen, "studio: at "), "studio: at 250.000 s, scene 5") << run.err;
    lo_address program = lo_address_new("127.0.0.1", std::to_string(port).c_str());
    lo_send(program, "/vornak/pause", "");
    EXPECT_NE(NextLineStartingWith(&run, &seen, "studio: paused at "), "");
    // The red circle's rings, the eye's feedback, the lead mask's trails.
    const struct {
        const char* at;
        int scene;
    } landings[] = {{"285.000", 6}, {"200.000", 5}, {"15.750", 1}, {"15.750", 1}};
    for (const auto& landing : landings) {
        SCOPED_TRACE(landing.at);
        lo_send(program, "/vornak/jump", "f", std::stof(landing.at));
        EXPECT_EQ(NextLineStartingWith(&run, &seen, "studio: at "),
                  std::string("studio: at ") + landing.at + " s, scene " + std::to_string(landing.scene));
        // Saved once the exact frame is on screen.
        lo_send(program, "/vornak/save", "");
        std::string saved = "out/studio-" + std::string(landing.at) + ".png";
        ASSERT_EQ(NextLineStartingWith(&run, &seen, "studio: saved", 120), "studio: saved " + saved);
        std::vector<unsigned char> studio = Pixels(folder + "/" + saved);
        std::vector<unsigned char> whole = Pixels(dir + "/whole/" + PictureName(landing.at));
        ASSERT_FALSE(studio.empty()) << saved;
        ASSERT_FALSE(whole.empty()) << landing.at;
        size_t differ = 0;
        for (size_t i = 0; i < std::min(studio.size(), whole.size()); i++) differ += studio[i] != whole[i];
        EXPECT_TRUE(studio == whole) << "the studio's picture at " << landing.at << " is not the audience's: "
                                     << differ << " of " << studio.size() << " bytes differ ("
                                     << whole.size() << " in the capture's)";
    }
    lo_address_free(program);
    ASSERT_EQ(RunShell("xdotool search --sync --name '^VORNAK window$' windowfocus --sync >/dev/null 2>&1"
                       " && xdotool key q"),
              0);
    ASSERT_TRUE(WaitForExit(&run, 30));
    EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
