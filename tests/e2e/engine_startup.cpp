// The real vornak program on its own virtual display: the start-up log in
// order, and a key press during loading that ends the run cleanly.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/process.h"

namespace {

const char* kStartupLines[] = {
    "--- VORNAK ENGINE: zandomer foundation VORNAK ENGINE 0.1 - dosing, please wait",
    "--- VORNAK ENGINE: InitGraphics()",
    "--- VORNAK ENGINE: InitGraphics() success",
    "--- VORNAK ENGINE: loading video \"data/video/video.ogg\"",
    "--- VORNAK ENGINE: LoadMIDIEventList(\"data/music/music.mid\")",
    "--- VORNAK ENGINE: LoadMIDIEventList() success",
    "--- VORNAK ENGINE: ParseMIDITimeline(\"data/music/mapping.txt\")",
    "--- VORNAK ENGINE: ParseMIDITimeline() success",
    "--- VORNAK-ENGINE: InitAudio()",
    "--- VORNAK ENGINE: StartMainLoop()",
};

// Focuses the show's window and presses a key in it.
int PressKey()
{
    return RunShell("xdotool search --sync --name '^VORNAK window$' windowfocus --sync >/dev/null 2>&1"
                    " && xdotool key q");
}

// The file exists (the device was opened) and every byte in it is 0: only
// silence was played (a busy machine may not have written any yet).
bool AllSilent(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::all_of(bytes.begin(), bytes.end(), [](char b) { return b == 0; });
}

TEST(Startup, LogsTheStartupStepsInOrderAndQuitsOnAKeyDuringLoading)
{
    // The sound goes to a file (SDL's disk driver), so the test can tell
    // whether the music ever started.
    char tmpl[] = "/tmp/vornak-startup-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string sound = dir + "/sound.raw";
    ChildProcess show;
    ASSERT_TRUE(StartChild(&show, {VORNAK_BINARY_DIR "/vornak"}, VORNAK_SOURCE_DIR,
                           {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound}));
    ASSERT_TRUE(WaitForOutput(&show, "StartMainLoop()\n", 60)) << show.out << show.err;

    // The start-up steps, exactly and in order: every engine line up to the
    // main loop. Sub-step lines (tab-indented) may come between them.
    std::vector<std::string> lines = LinesStartingWith(show.out, "---");
    std::vector<std::string> expected(std::begin(kStartupLines), std::end(kStartupLines));
    ASSERT_GE(lines.size(), expected.size());
    lines.resize(expected.size());
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(LinesStartingWith(show.out, "\tInitGraphics() status: Using GLEW ").size(), 1u) << show.out;

    // The key must land while the loader is still at work, however slow the
    // machine: the show is held still from the start of its main loop (the
    // first loading frames) until the key press waits in its event queue.
    ASSERT_EQ(kill(show.pid, SIGSTOP), 0);
    const int pressed = PressKey();
    kill(show.pid, SIGCONT);
    ASSERT_EQ(pressed, 0);
    ASSERT_TRUE(WaitForExit(&show, 30)) << "the show did not end on a key press";
    EXPECT_EQ(show.status, 0) << show.err;
    std::vector<std::string> quit = LinesStartingWith(show.out, "--- VORNAK ENGINE: time to quit()");
    EXPECT_EQ(quit.size(), 1u) << show.out;
    EXPECT_EQ(show.out.substr(show.out.size() - 34), "--- VORNAK ENGINE: time to quit()\n");

    // It quit during loading: the last item (the second model) never came,
    // the show phase never ran (its first steps drive the accent track's
    // note at tick 0, which logs a driver line), and the device played only
    // silence.
    EXPECT_EQ(show.out.find("Import3DFromFile(\"data/models/zandomer.3ds\")"), std::string::npos) << show.out;
    EXPECT_EQ(show.out.find("-> noteon: "), std::string::npos) << show.out;
    EXPECT_TRUE(AllSilent(sound)) << "the music started";
    std::filesystem::remove_all(dir);
}

}  // namespace
