// The studio's timeline strip without GL: where the pointer lies in music
// time at several zooms, how zooming and panning move the view, and the
// bookmark file's round trip and its broken lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "studio/bookmarks.h"
#include "studio/timeline.h"

namespace {

const double SHOW = 321500.0;

TEST(TimelineView, PointerToTimeAtSeveralZooms)
{
    struct Case {
        double start, span, width, x, ms;
    } cases[] = {
        {0, SHOW, 640, 0, 0},                        // the whole show: the left edge is 0
        {0, SHOW, 640, 640, SHOW},                   // the right edge its end
        {0, SHOW, 640, 320, SHOW / 2},
        {0, SHOW, 1280, 1, SHOW / 1280},             // one pixel's worth
        {186000, 10000, 640, 64, 187000},            // 10 s across
        {186000, 2000, 640, 160, 186500},            // the narrowest view
        {300000, 21500, 430, 215, 310750},           // the end of the show in view
        {0, SHOW, 640, -5, 0},                       // off the strip: within the show
        {0, SHOW, 640, 700, SHOW},
    };
    for (const Case& c : cases) {
        TimelineView v;
        v.start_ms = c.start;
        v.span_ms = c.span;
        v.width = c.width;
        v.show_ms = SHOW;
        SCOPED_TRACE(std::to_string(c.span) + " ms across, x " + std::to_string(c.x));
        EXPECT_NEAR(TimelineTimeAt(v, c.x), c.ms, 1e-6);
        if (c.x >= 0 && c.x <= c.width) {
            EXPECT_NEAR(TimelineXAt(v, c.ms), c.x, 1e-6);
        }
    }
}

TEST(TimelineView, ZoomKeepsThePointersTimeAndStaysWithinTheShow)
{
    TimelineView v = TimelineWholeShow(SHOW, 640);
    EXPECT_EQ(v.start_ms, 0.0);
    EXPECT_EQ(v.span_ms, SHOW);
    // In, around 4:30 under x = 200, all the way down to 2 s across.
    double at = TimelineTimeAt(v, 200);
    for (int i = 0; i < 60; i++) {
        TimelineZoom(&v, 200, 0.8);
        EXPECT_NEAR(TimelineTimeAt(v, 200), at, 1e-6);
    }
    EXPECT_EQ(v.span_ms, TIMELINE_MIN_SPAN_MS);
    // Panning follows the pointer: dragged 64 pixels right, the music that
    // was under x moves under x + 64.
    double under = TimelineTimeAt(v, 100);
    TimelinePan(&v, 64);
    EXPECT_NEAR(TimelineTimeAt(v, 164), under, 1e-6);
    // Neither panning nor zooming out leaves the show.
    TimelinePan(&v, 1e9);
    EXPECT_EQ(v.start_ms, 0.0);
    TimelinePan(&v, -1e9);
    EXPECT_NEAR(v.start_ms + v.span_ms, SHOW, 1e-6);
    for (int i = 0; i < 60; i++) TimelineZoom(&v, 600, 1.25);
    EXPECT_EQ(v.start_ms, 0.0);
    EXPECT_EQ(v.span_ms, SHOW);
    // Zooming near the right edge keeps the view inside the show too.
    TimelineZoom(&v, 639, 0.5);
    EXPECT_LE(v.start_ms + v.span_ms, SHOW + 1e-6);
    EXPECT_NEAR(TimelineTimeAt(v, 639), SHOW * 639 / 640, 1e-6);
    // A window resized keeps what the view shows, the whole show included.
    TimelineView whole = TimelineWholeShow(SHOW, 640);
    TimelineResize(&whole, SHOW, 1280);
    EXPECT_EQ(whole.span_ms, SHOW);
    EXPECT_NEAR(TimelineTimeAt(whole, 640), SHOW / 2, 1e-6);
}

std::string TempFile(const std::string& text)
{
    char name[] = "/tmp/vornak-bookmarks-XXXXXX";
    int fd = mkstemp(name);
    close(fd);
    std::ofstream(name, std::ios::binary) << text;
    return name;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(Bookmarks, BrokenLinesAreNamedAndSkipped)
{
    std::vector<std::string> problems;
    std::vector<Bookmark> marks = ParseBookmarks("# the eye\n"
                                                 "190.125\n"
                                                 "  186.2   the shield stamps  \r\n"
                                                 "\n"
                                                 "abc\n"
                                                 "-3 before the start\n"
                                                 "12s\n"
                                                 "nan\n"
                                                 "0\tthe very start\n",
                                                 &problems);
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].seconds, 0.0);
    EXPECT_EQ(marks[0].label, "the very start");
    EXPECT_EQ(marks[1].seconds, 186.2);
    EXPECT_EQ(marks[1].label, "the shield stamps");
    EXPECT_EQ(marks[2].seconds, 190.125);
    EXPECT_EQ(marks[2].label, "");
    const std::vector<std::string> expected = {
        "line 5: expected a time in seconds, not 'abc'",
        "line 6: expected a time of 0 or more, not -3",
        "line 7: expected a time in seconds, not '12s'",
        "line 8: expected a time in seconds, not 'nan'",
    };
    EXPECT_EQ(problems, expected);
}

TEST(Bookmarks, AddedOnesComeBackAndTheMakersLinesStay)
{
    // The maker's file ends without a line end; a new bookmark goes on a
    // line of its own after it.
    std::string path = TempFile("# kept\n100.5 drop");
    std::string error;
    ASSERT_TRUE(AppendBookmark(path, {190.125, "eye"}, &error)) << error;
    ASSERT_TRUE(AppendBookmark(path, {12.0, ""}, &error)) << error;
    EXPECT_EQ(Read(path), "# kept\n100.5 drop\n190.125 eye\n12.000\n");
    std::vector<Bookmark> marks;
    std::vector<std::string> problems;
    ASSERT_TRUE(LoadBookmarks(path, &marks, &problems, &error));
    EXPECT_TRUE(problems.empty());
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].seconds, 12.0);
    EXPECT_EQ(marks[1].label, "drop");
    EXPECT_EQ(marks[2].seconds, 190.125);
    EXPECT_EQ(marks[2].label, "eye");
    unlink(path.c_str());

    // A missing file holds no bookmarks; a folder in its place cannot be written.
    ASSERT_TRUE(LoadBookmarks(path, &marks, &problems, &error));
    EXPECT_TRUE(marks.empty());
    EXPECT_FALSE(AppendBookmark("/proc/no-such-folder/bookmarks.txt", {1.0, ""}, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
