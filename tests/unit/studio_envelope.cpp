// The loudness envelope the studio's strip draws: what it measures in a
// real MP3 (encoded by libmp3lame at test time), the reasons it gives for
// files it cannot use, and a failure on its own thread: said in one line on
// standard output and shown by the strip in place of the envelope.
// test-labels: tsan
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "studio/envelope.h"
#include "studio/timeline.h"
#include "tools/lib/mp3encode.h"

namespace {

// The test's files live in one temporary folder, removed at the end.
std::string TempDir()
{
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/vornak-envelope-XXXXXX";
        dir = mkdtemp(pattern);
    }
    return dir;
}

struct RemoveTempDir : ::testing::Environment {
    void TearDown() override { std::filesystem::remove_all(TempDir()); }
};
const auto* remove_temp_dir = ::testing::AddGlobalTestEnvironment(new RemoveTempDir);

TEST(EnvelopeDecode, EachValueIsTheLevelOf10MillisecondsOfBothChannels)
{
    // Two seconds of a tone, louder on the left than on the right. The
    // reference is the same file decoded independently: each value is the
    // root mean square of its 441 sample frames, both channels together.
    std::string path = TempDir() + "/tone.mp3";
    std::vector<int16_t> pcm = MakeTone(2.0, 44100, 440.0, 12000);
    std::vector<int16_t> right = MakeTone(2.0, 44100, 660.0, 4000);
    for (size_t i = 1; i < pcm.size(); i += 2) pcm[i] = right[i];
    std::string error;
    ASSERT_TRUE(EncodeMP3(path, pcm.data(), pcm.size() / 2, 2, 44100, 128, 7, &error)) << error;
    DecodedMP3 reference;
    ASSERT_TRUE(DecodeMP3(path, &reference, &error)) << error;
    ASSERT_EQ(reference.Frames(), 88200u);

    std::vector<float> envelope = ComputeEnvelope(path, &error);
    ASSERT_EQ(envelope.size(), 200u) << error;
    for (size_t i = 0; i < envelope.size(); i++) {
        double sum = 0.0;
        for (size_t k = i * 441 * 2; k < (i + 1) * 441 * 2; k++)
            sum += (double)reference.samples[k] * reference.samples[k];
        EXPECT_NEAR(envelope[i], std::sqrt(sum / (441 * 2)), 2e-4) << "value " << i;
    }
    // About the tone's own level: sines of 12000 and 4000 of 32768.
    const double tone = std::sqrt((12000.0 * 12000.0 + 4000.0 * 4000.0) / 4.0) / 32768.0;
    EnvelopeLevel level = EnvelopeOver(envelope, 500.0, 1500.0);
    EXPECT_NEAR(level.mean, tone, 0.1 * tone);
    EXPECT_GE(level.peak, level.mean);
    EXPECT_EQ(EnvelopeOver(envelope, 2500.0, 3000.0).peak, 0.0f);   // past the song
}

TEST(EnvelopeDecode, FilesItCannotUseAreNamedWithTheReason)
{
    const std::string dir = TempDir();
    std::ofstream(dir + "/empty.mp3").close();
    {
        std::ofstream text(dir + "/notes.mp3");
        for (int i = 0; i < 200; i++) text << "This is a text file, not sound.\n";
    }
    struct Case {
        std::string path, reason;
    } cases[] = {
        {dir + "/missing.mp3", "No such file or directory"},
        {dir, "Is a directory"},
        {dir + "/empty.mp3", "no MP3 sound in it"},
        {dir + "/notes.mp3", "no MP3 sound in it"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(ComputeEnvelope(c.path, &error).empty()) << c.path;
        EXPECT_EQ(error, c.path + ": " + c.reason);
    }
}

TEST(EnvelopeThread, AFailureIsSaidOnceAndTheStripShowsIt)
{
    EXPECT_EQ(TimelineLoudnessNote(), "loudness: decoding the soundtrack");
    const std::string path = TempDir() + "/no-soundtrack.mp3";
    const std::string reason = path + ": No such file or directory";
    testing::internal::CaptureStdout();
    StartEnvelope(path);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!EnvelopeFailure() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    StartEnvelope(path);   // a second start does nothing
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(EnvelopeFailure(), nullptr) << "the decoding thread never gave up";
    EXPECT_EQ(*EnvelopeFailure(), reason);
    EXPECT_EQ(out, "studio: no loudness for the strip: " + reason + "\n");
    EXPECT_EQ(ReadyEnvelope(), nullptr);
    EXPECT_EQ(TimelineLoudnessNote(), "loudness: " + reason);
}

}  // namespace
