// The playlist: half-open single-precision intervals, the change rule, and
// what a change does to scene_start_millis and the console.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/console/console.h"
#include "engine/console/typing.h"
#include "engine/render/assets.h"
#include "engine/scenes/loader.h"
#include "engine/scenes/scenes.h"
#include "engine/show/playlist.h"
#include "toolkit/vector.h"

namespace {

// The playlist only empties the console's line list, so a console record
// with nothing but a line list stands in for the GL-backed one.
struct PlaylistTest : ::testing::Test {
    console_t record{};
    void SetUp() override
    {
        record.lines = vector_new(sizeof(char16_t*));
        console = &record;
        current_scene = 0;
        millis = 0.0f;
        scene_start_millis = 0.0f;
    }
    void TearDown() override
    {
        console = nullptr;
        for (size_t i = 0; i < vector_size(record.lines); i++)
            free(*(char16_t* const*)vector_get(record.lines, i));
        vector_delete(record.lines);
    }
    // Lines are owned by the console, so they are heap strings; the leak
    // check of the sanitizer build sees any the playlist forgets to free.
    void AddLine()
    {
        char16_t* text = (char16_t*)calloc(6, sizeof(char16_t));
        vector_push_back(record.lines, &text);
    }
};

TEST_F(PlaylistTest, PicksTheSceneWhoseIntervalHoldsTheClock)
{
    const float below = std::nextafter(0.0f, -1.0f);
    struct Case { float clock; int from_scene; int expected; };
    const Case cases[] = {
        {0.0f, 0, 1},
        {std::nextafter(111844.0f, 0.0f), 0, 1},
        {111844.0f, 0, 2},
        {std::nextafter(148800.0f, 0.0f), 0, 2},
        {148800.0f, 0, 3},
        {184000.0f, 0, 4},
        {std::nextafter(188737.0f, 0.0f), 0, 4},
        {188737.0f, 0, 5},
        {264000.0f, 0, 6},
        {300000.0f, 0, 7},
        {std::nextafter(320000.0f, 0.0f), 0, 7},
        // Outside every interval the running scene stays.
        {320000.0f, 7, 7},
        {1.0e9f, 7, 7},
        {below, 0, 0},
        {-5000.0f, 3, 3},
        {std::numeric_limits<float>::quiet_NaN(), 4, 4},
        {std::numeric_limits<float>::infinity(), 5, 5},
    };
    for (const Case& c : cases) {
        current_scene = c.from_scene;
        millis = c.clock;
        demo_playlist();
        EXPECT_EQ(current_scene, c.expected) << "clock " << c.clock << " from scene " << c.from_scene;
    }
}

TEST_F(PlaylistTest, ChangeSetsSceneStartAndEmptiesTheConsoleLines)
{
    AddLine();
    AddLine();
    size_t capacity = vector_capacity(record.lines);
    millis = 12.5f;
    demo_playlist();
    EXPECT_EQ(current_scene, 1);
    EXPECT_EQ(scene_start_millis, 12.5f);
    EXPECT_EQ(vector_size(record.lines), 0u);
    EXPECT_EQ(vector_capacity(record.lines), capacity);
}

TEST_F(PlaylistTest, SameSceneAgainTouchesNothing)
{
    millis = 1000.0f;
    demo_playlist();
    AddLine();
    millis = 1000.0f;
    demo_playlist();
    millis = 2000.0f;
    demo_playlist();
    EXPECT_EQ(current_scene, 1);
    EXPECT_EQ(scene_start_millis, 1000.0f);
    EXPECT_EQ(vector_size(record.lines), 1u);
}

TEST_F(PlaylistTest, BackwardsJumpReturnsToTheEarlierScene)
{
    millis = 200000.0f;
    demo_playlist();
    ASSERT_EQ(current_scene, 5);
    AddLine();
    millis = 150000.0f;
    demo_playlist();
    EXPECT_EQ(current_scene, 3);
    EXPECT_EQ(scene_start_millis, 150000.0f);
    EXPECT_EQ(vector_size(record.lines), 0u);
}

TEST_F(PlaylistTest, OutOfRangeClockLeavesStartAndConsoleAlone)
{
    millis = 310000.0f;
    demo_playlist();
    AddLine();
    for (float clock : {320000.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        millis = clock;
        demo_playlist();
        EXPECT_EQ(current_scene, 7);
        EXPECT_EQ(scene_start_millis, 310000.0f);
        EXPECT_EQ(vector_size(record.lines), 1u);
    }
}

TEST(SceneTable, EverySlotHoldsItsScenesFunctions)
{
    // Both tables in full, the loader first: a swapped pair of scenes or
    // logic callbacks shows up as two wrong slots.
    const SceneRenderCallback render[8] = {
        &Loader,    &LeadMaskScene, &CopScene,       &VedodeScene,
        &LongScene, &EyeScene,      &RedCircleScene, &ZandoThreeScene,
    };
    const SceneLogicCallback logic[8] = {
        &ConsoleLogicLoader, &ConsoleLogic, &dummy, &ConsoleLogic2, &dummy, &dummy, &dummy, &dummy,
    };
    for (int scene = 0; scene < 8; scene++) {
        EXPECT_EQ(scene_render[scene], render[scene]) << "scene_render[" << scene << "]";
        EXPECT_EQ(scene_logic[scene], logic[scene]) << "scene_logic[" << scene << "]";
    }
    // The three console logics are three different functions.
    EXPECT_NE(&ConsoleLogicLoader, &ConsoleLogic);
    EXPECT_NE(&ConsoleLogic, &ConsoleLogic2);
    EXPECT_NE(&ConsoleLogicLoader, &ConsoleLogic2);
}

TEST(SceneTable, SceneBoundariesAreThePlaylists)
{
    const float bounds[] = {0, 111844, 148800, 184000, 188737, 264000, 300000, 320000};
    for (int scene = 1; scene <= 7; scene++) {
        EXPECT_EQ(SceneStartMillis(scene), bounds[scene - 1]);
        EXPECT_EQ(SceneEndMillis(scene), bounds[scene]);
    }
    EXPECT_EQ(SceneStartMillis(0), 0.0f);
    EXPECT_EQ(SceneEndMillis(8), 0.0f);
}

}  // namespace
