// The real vornak program on its own virtual display: the start-up log in
// order, and a key press that ends the run cleanly.
#include <gtest/gtest.h>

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

TEST(Startup, LogsTheStartupStepsInOrderAndQuitsOnAKey)
{
    ChildProcess show;
    ASSERT_TRUE(StartChild(&show, {VORNAK_BINARY_DIR "/vornak"}, VORNAK_SOURCE_DIR));
    ASSERT_TRUE(WaitForOutput(&show, "StartMainLoop()\n", 60)) << show.out << show.err;

    // The start-up steps, exactly and in order: every engine line up to the
    // main loop. Sub-step lines (tab-indented) may come between them.
    std::vector<std::string> lines = LinesStartingWith(show.out, "---");
    std::vector<std::string> expected(std::begin(kStartupLines), std::end(kStartupLines));
    ASSERT_GE(lines.size(), expected.size());
    lines.resize(expected.size());
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(LinesStartingWith(show.out, "\tInitGraphics() status: Using GLEW ").size(), 1u) << show.out;

    ASSERT_EQ(PressKey(), 0);
    ASSERT_TRUE(WaitForExit(&show, 30)) << "the show did not end on a key press";
    EXPECT_EQ(show.status, 0) << show.err;
    std::vector<std::string> quit = LinesStartingWith(show.out, "--- VORNAK ENGINE: time to quit()");
    EXPECT_EQ(quit.size(), 1u) << show.out;
    EXPECT_EQ(show.out.substr(show.out.size() - 34), "--- VORNAK ENGINE: time to quit()\n");
}

}  // namespace
