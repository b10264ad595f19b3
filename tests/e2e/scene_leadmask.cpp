// The real show, played on its own virtual display with the dummy audio
// driver, into the lead mask scene: a screenshot after the first typed keys
// shows the scene's picture (neither black nor the loading screen's cream)
// with the console's green text over it.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#include <unistd.h>

#include "tests/support/process.h"

namespace {

struct Census {
    int pixels = 0, dark = 0, cream = 0, green = 0, picture = 0;
};

// Sorts every pixel: near black, the loader's cream, console green (green
// well above red and blue), or anything else (the scene's picture).
Census Count(const unsigned char* rgb, int w, int h)
{
    Census c;
    for (int i = 0; i < w * h; i++) {
        int r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        c.pixels++;
        if (r < 24 && g < 24 && b < 24) c.dark++;
        else if (r > 225 && g > 225 && b > 210) c.cream++;
        else if (g > r + 40 && g > b + 40) c.green++;
        else c.picture++;
    }
    return c;
}

TEST(LeadMaskScene, TheShowOpensOnThePictureWithTheConsoleOverIt)
{
    ChildProcess show;
    ASSERT_TRUE(StartChild(&show, {VORNAK_BINARY_DIR "/vornak"}, VORNAK_SOURCE_DIR, {"SDL_AUDIODRIVER=dummy"}));
    // The driver logs the song's first note as soon as the music plays.
    ASSERT_TRUE(WaitForOutput(&show, "-> noteon:", 90)) << show.out << show.err;
    // The first key is typed at 15.75 s; a few more follow.
    sleep(19);

    std::string shot = std::string(VORNAK_BINARY_DIR) + "/e2e-scene1.png";
    ASSERT_EQ(RunShell(std::string(VORNAK_BINARY_DIR) + "/tools/screenshot 'VORNAK window' " + shot), 0);
    int w = 0, h = 0, n = 0;
    unsigned char* rgb = stbi_load(shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(rgb, nullptr);
    Census c = Count(rgb, w, h);
    stbi_image_free(rgb);
    EXPECT_LT(c.dark, c.pixels * 9 / 10) << "mostly black";
    EXPECT_LT(c.cream, c.pixels / 20) << "the loading screen";
    EXPECT_GT(c.picture, c.pixels / 10) << "no picture";
    EXPECT_GT(c.green, 200) << "no console text";

    ASSERT_EQ(RunShell("xdotool search --sync --name '^VORNAK window$' windowfocus --sync >/dev/null 2>&1"
                       " && xdotool key q"), 0);
    ASSERT_TRUE(WaitForExit(&show, 30));
    EXPECT_EQ(show.status, 0) << show.err;
}

}  // namespace
