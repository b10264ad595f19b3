// Takes in the running studio (in the real program's process, its callbacks
// called as the toolkit calls them): a broken take named and left out, a
// click on a take's name mutes it (kept in the mute file), and the mouse and
// keys edit a take on its lane (move, quantize, delete, undo, redo), each
// edit saved to the take's file once quiet and read back by the watcher
// with its selection kept.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/music/soundtrack.h"
#include "engine/render/framebuffers.h"
#include "engine/show/frameloop.h"
#include "engine/show/jump.h"
#include "engine/show/startup.h"
#include "engine/timeline/takes.h"
#include "oggplayer/oggplayer.h"
#include "studio/session.h"
#include "studio/studio.h"
#include "studio/take_edit.h"
#include "studio/timeline.h"

namespace fs = std::filesystem;

namespace {

const double kFirst = 199500.0, kSecond = 200300.0;   // the take's two hits (ms)

std::string MakeShowFolder()
{
    char tmpl[] = "/tmp/vornak-takes-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path source = VORNAK_SOURCE_DIR;
    fs::create_directories(dir / "data/takes");
    fs::copy(source / "data/shaders", dir / "data/shaders");
    for (const char* d : {"data/gfx", "data/music", "data/models", "data/video", "vellumar_shaders", "vellumar_fonts"})
        fs::create_directory_symlink(source / d, dir / d);
    Take take;
    int pads = TakeTrackIndex(&take, "pads ch 10");
    const unsigned char a[3] = {0x99, 36, 100}, b[3] = {0x99, 38, 100};
    TakeAddMIDI(&take, pads, kFirst, a, 3);
    TakeAddMIDI(&take, pads, kSecond, b, 3);
    std::string error;
    EXPECT_TRUE(WriteTake(take, (dir / "data/takes/take-001.mid").string(), &error)) << error;
    std::ofstream(dir / "data/takes/broken.mid") << "not MIDI";
    return dir;
}

// Draws frames until done() holds, for at most 10 s of a loaded machine.
template <typename Done>
bool FramesUntil(Done done)
{
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        StudioDisplay();
    }
    return true;
}

std::vector<int64_t> Ticks(const Take& take)
{
    std::vector<int64_t> ticks;
    for (const TakeEvent& e : take.events) ticks.push_back(e.tick);
    return ticks;
}

std::vector<int64_t> FileTicks()
{
    Take back;
    std::string error;
    if (!ReadTake("data/takes/take-001.mid", &back, &error)) return {};
    return Ticks(back);
}

// The window row of the first take's lane, from the bottom up.
int LaneRow()
{
    for (int y = g_WindowHeight - 1; y > 0; y--)
        if (TimelineTakeLaneAt(g_WindowHeight, y) == 0) return y;
    return -1;
}

int ColumnOf(double ms)
{
    return (int)std::lround(TimelineXAt(session.view, ms));
}

void Click(int x, int y, bool shift = false)
{
    StudioPointer(GLUT_LEFT_BUTTON, GLUT_DOWN, x, y, shift);
    StudioPointer(GLUT_LEFT_BUTTON, GLUT_UP, x, y, shift);
}

void Drag(int from, int to, int y)
{
    StudioPointer(GLUT_LEFT_BUTTON, GLUT_DOWN, from, y, false);
    StudioMotion(to, y);
    StudioPointer(GLUT_LEFT_BUTTON, GLUT_UP, to, y, false);
}

void EditsOnTheLane()
{
    ASSERT_EQ(takes.size(), 1u);
    StudioKeyboard(' ', 0, 0);   // paused
    ASSERT_TRUE(StudioPaused());
    session.view.start_ms = 199000.0;   // 2 s across the window: a few ticks a pixel
    session.view.span_ms = 2000.0;
    int y = LaneRow();
    ASSERT_GT(y, 0);
    const std::vector<int64_t> original = Ticks(takes[0]);

    // A click on the name mutes, and the mute file keeps it; again: plays.
    Click(4, y);
    EXPECT_TRUE(takes[0].muted);
    EXPECT_EQ(PlayingTakes(), 0u);
    std::ifstream muted("data/takes/muted.txt");
    std::string line;
    EXPECT_TRUE(std::getline(muted, line) && line == "take-001");
    Click(4, y);
    EXPECT_FALSE(takes[0].muted);
    EXPECT_FALSE(fs::exists("data/takes/muted.txt"));

    // A drag from the second hit moves it 100 ms later: saved, read back,
    // still selected.
    Drag(ColumnOf(kSecond), ColumnOf(kSecond + 100.0), y);
    std::vector<int64_t> moved = Ticks(takes[0]);
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0], original[0]);
    EXPECT_NEAR((double)(moved[1] - original[1]), 100.0 / 1.212, 4.0);
    EXPECT_TRUE(FramesUntil([&] { return FileTicks() == moved; })) << "the move was not saved";
    EXPECT_TRUE(FramesUntil([] { return takes.size() == 1 && TakeSelectedCount(takes[0]) == 1; }));

    // Quantized to the song's 16ths; undone, undone again, redone.
    StudioKeyboard(QUANTIZE_KEY, 0, 0);
    EXPECT_EQ(takes[0].events[1].tick % QUANTIZE_TICKS, 0);
    EXPECT_LE(std::llabs(takes[0].events[1].tick - moved[1]), QUANTIZE_TICKS / 2);
    StudioKeyboard(UNDO_KEY, 0, 0);
    EXPECT_EQ(Ticks(takes[0]), moved);
    StudioKeyboard(UNDO_KEY, 0, 0);
    EXPECT_EQ(Ticks(takes[0]), original);
    StudioKeyboard(REDO_KEY, 0, 0);
    EXPECT_EQ(Ticks(takes[0]), moved);
    EXPECT_TRUE(FramesUntil([&] { return FileTicks() == moved; })) << "the redo was not saved";

    // A range over both hits, deleted: the file holds none.
    Drag(ColumnOf(kFirst - 50.0), ColumnOf(kFirst - 50.0), y);   // a click on nothing: nothing selected
    EXPECT_EQ(TakeSelectedCount(takes[0]), 0u);
    StudioPointer(GLUT_LEFT_BUTTON, GLUT_DOWN, ColumnOf(kFirst - 100.0), y, true);
    StudioPointer(GLUT_LEFT_BUTTON, GLUT_UP, ColumnOf(kSecond + 300.0), y, true);
    EXPECT_EQ(TakeSelectedCount(takes[0]), 2u);
    StudioKeyboard(DELETE_KEY, 0, 0);
    EXPECT_TRUE(takes[0].events.empty());
    EXPECT_TRUE(FramesUntil([] { return FileTicks().empty() && fs::exists("data/takes/take-001.mid"); }));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

int EditTakes()
{
    reshape(c_Width, c_Height);
    StudioStart(200000.0f);
    frame_complete = StudioFrameComplete;
    while (!StudioStarted()) StudioDisplay();
    EditsOnTheLane();
    return 7;
}

TEST(StudioTakes, MutedEditedUndoneAndSavedInTheRunningStudio)
{
    std::string dir = MakeShowFolder();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    char name[] = "vornak";
    char* argv[] = {name, nullptr};
    music_device = 0;
    OggPlayer::use_clock(VideoClockSeconds);
    testing::internal::CaptureStdout();
    int status = StartShow(1, argv, EditTakes);
    std::string log = testing::internal::GetCapturedStdout();
    if (HasFailure()) printf("%s", log.c_str());
    EXPECT_EQ(status, 7);
    EXPECT_NE(log.find("studio: take left out: data/takes/broken.mid: not a MIDI file"), std::string::npos);
    EXPECT_NE(log.find("studio: take-001 muted"), std::string::npos);
    EXPECT_NE(log.find("studio: take-001: moved"), std::string::npos);
    EXPECT_NE(log.find("studio: take-001: quantized to 16ths"), std::string::npos);
    EXPECT_NE(log.find("studio: saved data/takes/take-001.mid"), std::string::npos);
    ASSERT_EQ(chdir(VORNAK_SOURCE_DIR), 0);
    fs::remove_all(dir);
}

}  // namespace
