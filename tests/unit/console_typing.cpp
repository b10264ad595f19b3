// Recorded typing: the form of the two recordings, what replaying them leaves
// in the console, the byte-to-action table, and replay against the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/console/console.h"
#include "engine/console/typing.h"
#include "engine/show/playlist.h"

namespace {

struct Recording {
    const char* name;
    const unsigned char* keys;
    const int* times;
    int count;
};
const Recording FIRST = {"first", keyrec, keymillis, 418};
const Recording SECOND = {"second", keyrec2, keymillis2, 209};

std::vector<std::u16string> AllLines(const console_t* c)
{
    std::vector<std::u16string> lines;
    for (size_t i = 0; i < vector_size(c->lines); i++) lines.push_back(*(char16_t* const*)vector_get(c->lines, i));
    return lines;
}

TEST(ConsoleRecordings, HaveTheirFixedForm)
{
    struct Form {
        Recording r;
        int printable, enters, backspaces, span, min_gap;
        unsigned char last_key;
    };
    const Form forms[] = {
        {FIRST, 283, 7, 128, 95256, 0, 13},
        {SECOND, 162, 4, 43, 35315, 19, 0},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.r.name);
        int printable = 0, enters = 0, backspaces = 0, length = 0, longest = 0;
        for (int i = 0; i < f.r.count; i++) {
            unsigned char key = f.r.keys[i];
            if (key >= 32 && key <= 126) {
                printable++;
                longest = std::max(longest, ++length);
            } else if (key == 13) {
                enters++;
                length = 0;
            } else if (key == 8) {
                backspaces++;
                ASSERT_GT(length, 0) << "backspace on an empty line at key " << i;
                length--;
            } else {
                ADD_FAILURE() << "unexpected key " << int(key) << " at " << i;
            }
            if (i > 0) {
                EXPECT_GE(f.r.times[i] - f.r.times[i - 1], f.min_gap) << "key " << i;
            }
        }
        EXPECT_EQ(printable, f.printable);
        EXPECT_EQ(enters, f.enters);
        EXPECT_EQ(backspaces, f.backspaces);
        // A 640 x 360 window holds 29 characters on a line and 8 rows
        // (gl/console_fit measures them); the lines are emptied only when
        // the scene changes, so the entered lines and the input fit at once.
        EXPECT_LE(longest, 28);
        EXPECT_LE(enters, 7);
        EXPECT_EQ(f.r.times[0], 0);
        EXPECT_EQ(f.r.times[f.r.count - 1], f.span);
        if (f.last_key) {
            EXPECT_EQ(f.r.keys[f.r.count - 1], f.last_key);
        } else {
            EXPECT_GE(f.r.keys[f.r.count - 1], 32);
            EXPECT_LE(f.r.keys[f.r.count - 1], 126);
        }
    }
    // The first one's last two keys share a time; the second one's last two
    // come after its 35.2-second scene has ended.
    EXPECT_EQ(keymillis[416], keymillis[417]);
    EXPECT_EQ(keymillis2[207], 35231);
    EXPECT_EQ(keymillis2[208], 35315);
    EXPECT_LT(keymillis2[206], 35200);
}

struct ReplayTest : ::testing::Test {
    void SetUp() override
    {
        console = console_new();
        ASSERT_NE(console, nullptr);
        keyindex = 0;
        keyindex2 = 0;
        millis = 0.0f;
        scene_start_millis = 0.0f;
    }
    void TearDown() override
    {
        console_delete(console);
        console = nullptr;
    }
    // Calls the logic until a call types nothing; returns how many typed.
    int CatchUp(void (*logic)(float), int* index)
    {
        int typed = 0;
        for (;;) {
            int before = *index;
            logic(0.0f);
            if (*index == before) return typed;
            EXPECT_EQ(*index, before + 1) << "more than one key in one call";
            typed++;
        }
    }
};

TEST_F(ReplayTest, ReplayingEachRecordingLeavesItsText)
{
    for (int i = 0; i < 418; i++) on_key_press(keyrec[i]);
    std::vector<std::u16string> lines = AllLines(console);
    ASSERT_EQ(lines.size(), 7u);
    // The first line was typed with a typo and corrected.
    EXPECT_EQ(lines.front(), u"cd ~/vornak/tonight\n");
    EXPECT_EQ(lines.back(), u"sync; logout\n");
    for (const std::u16string& line : lines) {
        EXPECT_EQ(line.back(), u'\n');
        EXPECT_LE(line.size(), 29u);  // 28 characters and the newline
    }
    EXPECT_EQ(console->input[0], 0);
    EXPECT_EQ(console->cursor, 0u);

    // The lines are emptied between the two scenes (freed here, so the leak
    // check stays quiet).
    for (size_t i = 0; i < vector_size(console->lines); i++) free(*(char16_t* const*)vector_get(console->lines, i));
    vector_clear(console->lines);
    for (int i = 0; i < 209; i++) on_key_press(keyrec2[i]);
    EXPECT_EQ(AllLines(console).size(), 4u);
    EXPECT_EQ(std::u16string(console->input), u"# who is typing this");
    EXPECT_EQ(console->cursor, 20u);
}

TEST_F(ReplayTest, KeyBytesMapToActions)
{
    struct Case { unsigned char key; const char16_t* input; size_t cursor; size_t lines; };
    // Each case starts from the input "abc" with the cursor after 'b'.
    const Case cases[] = {
        {1, u"abc", 0, 0},    {4, u"ab", 2, 0},       {5, u"abc", 3, 0},       {8, u"ac", 1, 0},
        {127, u"ac", 1, 0},   {9, u"abc", 2, 0},      {11, u"ab", 2, 0},       {12, u"abc", 2, 0},
        {13, u"", 0, 1},      {25, u"abc", 2, 0},     {27, u"abc", 2, 0},      {'x', u"abxc", 3, 0},
        {' ', u"ab c", 3, 0}, {'~', u"ab~c", 3, 0},   {200, u"ab\u00C8c", 3, 0}, {255, u"ab\u00FFc", 3, 0},
        {0, u"abc", 2, 0},    {10, u"abc", 2, 0},     {2, u"abc", 2, 0},       {31, u"abc", 2, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.key));
        console_delete(console);
        console = console_new();
        for (const char* p = "abc"; *p; p++) console_process(console, "type", (unsigned char)*p);
        console_process(console, "left", 0);
        testing::internal::CaptureStderr();  // "kill" reports its kill ring
        on_key_press(k.key);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::u16string(console->input), k.input);
        EXPECT_EQ(console->cursor, k.cursor);
        EXPECT_EQ(vector_size(console->lines), k.lines);
    }
}

TEST_F(ReplayTest, FirstRecordingFollowsTheMusicClockOneKeyPerCall)
{
    // Nothing before 15750 ms of music, however often the logic runs.
    for (float t : {0.0f, 10000.0f, 15000.0f, 15749.0f}) {
        millis = t;
        for (int i = 0; i < 3; i++) ConsoleLogic(0.0f);
    }
    EXPECT_EQ(keyindex, 0);
    EXPECT_EQ(console->input[0], 0);

    // At 15750 ms the first key (time 0) is typed, and only it.
    millis = 15750.0f;
    ConsoleLogic(0.0f);
    EXPECT_EQ(keyindex, 1);
    EXPECT_EQ(console->input[0], keyrec[0]);
    ConsoleLogic(0.0f);
    EXPECT_EQ(keyindex, 1);  // the next key is not due yet

    // A stall of two seconds: the keys due meanwhile come one per call.
    millis = 15750.0f + 2000.0f;
    int due = 0;
    while (due < 418 && keymillis[due] <= 2000) due++;
    ASSERT_GT(due, 3);
    EXPECT_EQ(CatchUp(ConsoleLogic, &keyindex), due - 1);
    EXPECT_EQ(keyindex, due);

    // The last two keys share a time: two consecutive calls, and then the
    // recording is over for good.
    millis = 15750.0f + keymillis[415];
    CatchUp(ConsoleLogic, &keyindex);
    EXPECT_EQ(keyindex, 416);
    millis = 15750.0f + keymillis[417];
    ConsoleLogic(0.0f);
    EXPECT_EQ(keyindex, 417);
    ConsoleLogic(0.0f);
    EXPECT_EQ(keyindex, 418);
    millis = 1.0e9f;
    ConsoleLogic(0.0f);
    EXPECT_EQ(keyindex, 418);
    EXPECT_EQ(vector_size(console->lines), 7u);
    EXPECT_EQ(console->input[0], 0);
}

TEST_F(ReplayTest, SecondRecordingRunsFromTheSceneStartAndIsCutByTheSceneEnd)
{
    scene_start_millis = 148800.0f;
    millis = 148799.0f;
    ConsoleLogic2(0.0f);
    EXPECT_EQ(keyindex2, 0);
    millis = 148800.0f;
    ConsoleLogic2(0.0f);
    EXPECT_EQ(keyindex2, 1);

    // Up to the end of scene 3 every key but the last two is typed.
    millis = 184000.0f - 1.0f;
    CatchUp(ConsoleLogic2, &keyindex2);
    EXPECT_EQ(keyindex2, 207);
    EXPECT_EQ(std::u16string(console->input), u"# who is typing th");

    // The loader's logic types nothing.
    ConsoleLogicLoader(0.0f);
    EXPECT_EQ(keyindex2, 207);
    EXPECT_EQ(keyindex, 0);
}

TEST_F(ReplayTest, ClockValuesThatAreNoTimeTypeNothing)
{
    for (float t : {-1.0f, -1.0e30f, std::numeric_limits<float>::quiet_NaN()}) {
        millis = t;
        ConsoleLogic(0.0f);
        ConsoleLogic2(0.0f);
    }
    EXPECT_EQ(keyindex, 0);
    EXPECT_EQ(keyindex2, 0);
    // A clock far beyond any int still types one key per call.
    millis = 1.0e30f;
    ConsoleLogic(0.0f);
    ConsoleLogic2(0.0f);
    EXPECT_EQ(keyindex, 1);
    EXPECT_EQ(keyindex2, 1);
}

}  // namespace
