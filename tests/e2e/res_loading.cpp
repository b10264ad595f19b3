// The real vornak program loading the production's data through its loader
// scene: the render targets of the first window size, every shader program
// built without a driver message, every image read, both models imported,
// in order; then a key ends the run.
#include <gtest/gtest.h>

#include "tests/support/process.h"

namespace {

const char* kLoadingLines[] = {
    "--- VORNAK ENGINE: LoadShader(\"data/shaders/projector\") success",
    "--- VORNAK ENGINE: LoadShader(\"data/shaders/eye\") success",
    "--- VORNAK ENGINE: LoadShader(\"data/shaders/eye_post\") success",
    "--- VORNAK ENGINE: LoadShader(\"data/shaders/fsquad\") success",
    "--- VORNAK ENGINE: LoadShader(\"data/shaders/copquad\") success",
    "--- VORNAK ENGINE: LoadShader(\"data/shaders/redcircle\") success",
    "--- VORNAK ENGINE: LoadShader(\"data/shaders/vhs\") success",
    "--- VORNAK ENGINE: LoadShader(\"data/shaders/yuv2rgb\") success",
    "--- VORNAK ENGINE: LoadShader(\"data/shaders/hex\") success",
    "--- VORNAK ENGINE: Import3DFromFile(\"data/models/kapsule.obj\") success",
    "--- VORNAK ENGINE: Import3DFromFile(\"data/models/zandomer.3ds\") success",
};

TEST(Loading, LoadsEveryProgramImageAndModel)
{
    ChildProcess show;
    ASSERT_TRUE(StartChild(&show, {VORNAK_BINARY_DIR "/vornak"}, VORNAK_SOURCE_DIR));
    ASSERT_TRUE(WaitForOutput(&show, "Import3DFromFile(\"data/models/zandomer.3ds\")", 120)) << show.out << show.err;
    ASSERT_TRUE(WaitForOutput(&show, "zandomer.3ds\") success\n", 10)) << show.out;

    // Every reshape event recreates the three targets, all complete.
    std::vector<std::string> reshapes = LinesStartingWith(show.out, "--- VORNAK ENGINE: reshape event: ");
    ASSERT_FALSE(reshapes.empty());
    EXPECT_EQ(reshapes.back(), "--- VORNAK ENGINE: reshape event: 640x360");
    EXPECT_EQ(LinesStartingWith(show.out, "\tframebuffer size: ").size(), reshapes.size());
    EXPECT_EQ(LinesStartingWith(show.out, "\tInitFBO() status: GL_FRAMEBUFFER_COMPLETE").size(), 3 * reshapes.size());

    // One line per item, in loading order, and no driver message inside any
    // of them: the lines are exact.
    std::vector<std::string> loaded = LinesStartingWith(show.out, "--- VORNAK ENGINE: LoadShader(");
    for (const std::string& line : LinesStartingWith(show.out, "--- VORNAK ENGINE: Import3DFromFile(")) loaded.push_back(line);
    std::vector<std::string> expected(std::begin(kLoadingLines), std::end(kLoadingLines));
    EXPECT_EQ(loaded, expected) << show.out;
    EXPECT_EQ(show.out.find("LoadTexture() error"), std::string::npos) << show.out;
    EXPECT_EQ(show.err.find("error, can't"), std::string::npos) << show.err;

    ASSERT_EQ(RunShell("xdotool search --sync --name '^VORNAK window$' windowfocus --sync >/dev/null 2>&1"
                       " && xdotool key q"),
              0);
    ASSERT_TRUE(WaitForExit(&show, 30));
    EXPECT_EQ(show.status, 0) << show.err;
}

}  // namespace
