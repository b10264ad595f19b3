// The show without its video: start-up stops with status -2 (254 as the
// shell sees it) right after the message, before the MIDI file or the main
// loop.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/process.h"

namespace fs = std::filesystem;

TEST(VideoStartup, MissingVideoEndsStartupWithMinusTwo)
{
    // A working directory with everything the start-up touches before the
    // video (console shaders and fonts) but no data/video/video.ogg.
    char tmpl[] = "/tmp/vornak-novideo-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::create_directory_symlink(fs::path(VORNAK_SOURCE_DIR) / "vellumar_shaders", dir / "vellumar_shaders");
    fs::create_directory_symlink(fs::path(VORNAK_SOURCE_DIR) / "vellumar_fonts", dir / "vellumar_fonts");
    fs::create_directories(dir / "data" / "music");
    fs::copy(fs::path(VORNAK_SOURCE_DIR) / "data" / "shaders", dir / "data" / "shaders");

    ChildProcess show;
    ASSERT_TRUE(StartChild(&show, {VORNAK_BINARY_DIR "/vornak"}, dir.string()));
    ASSERT_TRUE(WaitForExit(&show, 60)) << "the show did not stop";
    fs::remove_all(dir);

    EXPECT_EQ(show.status, 254) << show.out << show.err;
    EXPECT_EQ(LinesStartingWith(show.out, "could not open video file \"data/video/video.ogg\"").size(), 1u)
        << show.out;
    EXPECT_NE(show.out.find("could not open video file \"data/video/video.ogg\"\n"), std::string::npos);
    EXPECT_EQ(show.out.find("StartMainLoop"), std::string::npos) << show.out;
    EXPECT_EQ(show.out.find("LoadMIDIEventList"), std::string::npos) << show.out;
    EXPECT_EQ(show.out.find("yuvframe:"), std::string::npos) << show.out;
    // The window was up before the video was tried.
    EXPECT_EQ(LinesStartingWith(show.out, "--- VORNAK ENGINE: InitGraphics() success").size(), 1u) << show.out;
}

TEST(VideoStartup, TheVideoOpensAndItsFrameObjectReportsTheCodedSize)
{
    ASSERT_TRUE(fs::exists(fs::path(VORNAK_SOURCE_DIR) / "data" / "video" / "video.ogg"))
        << "the data target makes data/video/video.ogg";
    ChildProcess show;
    ASSERT_TRUE(StartChild(&show, {VORNAK_BINARY_DIR "/vornak"}, VORNAK_SOURCE_DIR));
    ASSERT_TRUE(WaitForOutput(&show, "yuvframe: ogg reports: ", 60)) << show.out << show.err;
    // 640 x 360 pictures are coded in 16-pixel blocks: 640 x 368.
    WaitForOutput(&show, "LoadMIDIEventList", 10);
    EXPECT_EQ(LinesStartingWith(show.out, "yuvframe: ogg reports: 640x368").size(), 1u) << show.out;
    EXPECT_EQ(show.out.find("could not open video file"), std::string::npos);
    if (WaitForOutput(&show, "StartMainLoop()\n", 30)) {
        RunShell("xdotool search --sync --name '^VORNAK window$' windowfocus --sync >/dev/null 2>&1"
                 " && xdotool key q");
    }
    WaitForExit(&show, 30);
}
