// Decoding images without GL, and decoding them ahead on the worker thread:
// the worker hands out exactly what decoding on the calling thread gives, in
// any order of asking and into blocks handed back (larger or smaller than
// the next image), never reads more than a few files ahead of the images
// taken, and stops cleanly with images still waiting.
// test-labels: tsan
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <unistd.h>

#include "engine/render/image.h"

#include "tests/fixtures/res_stb_write.h"

namespace {

struct DecodeTest : ::testing::Test {
    std::string dir;
    std::vector<std::string> names;
    std::vector<const char*> paths;

    void SetUp() override
    {
        char name[] = "/tmp/res_image_decodeXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { (void)system(("rm -rf '" + dir + "'").c_str()); }

    // Image i: (5 + i) x (3 + i) pixels, a gradient with alpha that differs
    // by index, as PNG (or JPEG for odd i), so every image is told apart.
    std::string Write(int i)
    {
        int w = 5 + i, h = 3 + i;
        bool png = i % 2 == 0;
        int channels = png ? 4 : 3;
        std::vector<unsigned char> px((size_t)w * h * channels);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                for (int c = 0; c < channels; c++)
                    px[((size_t)y * w + x) * channels + c] = (unsigned char)(x * 40 + y * 9 + c * 60 + i * 13);
        std::string path = dir + "/image" + std::to_string(i) + (png ? ".png" : ".jpg");
        bool ok = png ? stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)
                      : stbi_write_jpg(path.c_str(), w, h, 3, px.data(), 90);
        EXPECT_TRUE(ok) << path;
        return path;
    }

    // Paths of count images; those from `missing` on are not written yet.
    void MakeList(int count, int missing)
    {
        names.clear();
        for (int i = 0; i < count; i++)
            names.push_back(i < missing ? Write(i) : dir + "/image" + std::to_string(i) + (i % 2 ? ".jpg" : ".png"));
        paths.clear();
        for (const std::string& n : names) paths.push_back(n.c_str());
    }
};

void ExpectSame(const ImagePixels& got, const ImagePixels& want)
{
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.error, want.error);
    EXPECT_TRUE(got.levels == want.levels) << "pixels differ";
}

TEST_F(DecodeTest, ChainHoldsEveryLevelInRowOrder)
{
    // 3 x 2: the first file row red, the second blue; level 1 is one pixel.
    unsigned char px[3 * 2 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255,
                                   0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    std::string path = dir + "/rows.png";
    ASSERT_TRUE(stbi_write_png(path.c_str(), 3, 2, 4, px, 12));
    for (int invert : {0, 1}) {
        SCOPED_TRACE(invert);
        ImagePixels image = DecodeImage(path.c_str(), invert);
        ASSERT_EQ(image.width, 3);
        ASSERT_EQ(image.height, 2);
        ASSERT_EQ(image.levels.size(), (size_t)(3 * 2 + 1) * 4);
        EXPECT_EQ(image.levels[0], invert ? 0 : 255) << "first row of level 0";
        EXPECT_EQ(image.levels[2], invert ? 255 : 0);
        const ImagePixels::Byte* level1 = &image.levels[3 * 2 * 4];
        EXPECT_EQ(level1[0], 128);  // red and blue, averaged
        EXPECT_EQ(level1[2], 128);
        EXPECT_EQ(level1[3], 255);
    }

    ImagePixels none = DecodeImage((dir + "/missing.png").c_str(), 1);
    EXPECT_EQ(none.width, 0);
    EXPECT_TRUE(none.levels.empty());
    EXPECT_FALSE(none.error.empty());
    EXPECT_FALSE(DecodeImage("", 1).error.empty());
}

TEST_F(DecodeTest, WorkerGivesWhatDecodingHereGivesInAnyOrder)
{
    MakeList(7, 6);  // the last one is missing: its failure comes through too
    struct Case { const char* name; std::vector<int> order; };
    const Case cases[] = {
        {"in order", {0, 1, 2, 3, 4, 5, 6}},
        {"skipping ahead, then back", {4, 0, 6, 1}},
        {"the same one twice", {2, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int invert : {0, 1}) {
            ImagePrefetch* prefetch = StartImagePrefetch(paths.data(), (int)paths.size(), invert);
            for (int index : c.order) {
                SCOPED_TRACE(index);
                ImagePixels image = TakePrefetchedImage(prefetch, index);
                ExpectSame(image, DecodeImage(paths[index], invert));
                RecycleImage(prefetch, std::move(image));  // the next ones are decoded into its block
            }
            EXPECT_FALSE(TakePrefetchedImage(prefetch, 7).error.empty()) << "out of range";
            EXPECT_FALSE(TakePrefetchedImage(prefetch, -1).error.empty());
            StopImagePrefetch(prefetch);
        }
    }
}

// Files from index 2 on appear only after the worker has had time to run: a
// worker that read further ahead than two images would find them missing.
TEST_F(DecodeTest, WorkerReadsOnlyAFewImagesAhead)
{
    MakeList(6, 2);
    ImagePrefetch* prefetch = StartImagePrefetch(paths.data(), (int)paths.size(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 2; i < 6; i++) Write(i);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        ImagePixels image = TakePrefetchedImage(prefetch, i);
        EXPECT_EQ(image.error, "");
        EXPECT_EQ(image.width, 5 + i);
    }
    StopImagePrefetch(prefetch);
}

TEST_F(DecodeTest, StopsWithImagesNotTaken)
{
    MakeList(6, 6);
    for (int taken = 0; taken <= 3; taken++) {
        SCOPED_TRACE(taken);
        ImagePrefetch* prefetch = StartImagePrefetch(paths.data(), (int)paths.size(), 0);
        for (int i = 0; i < taken; i++) EXPECT_EQ(TakePrefetchedImage(prefetch, i).width, 5 + i);
        StopImagePrefetch(prefetch);
    }
    StopImagePrefetch(nullptr);
}

}  // namespace
