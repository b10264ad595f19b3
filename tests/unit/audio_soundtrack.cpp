// The soundtrack start-up and the music step, on the real audio layer with
// the dummy driver: the log lines, the one-time start, and the clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/music/soundtrack.h"
#include "engine/render/assets.h"
#include "engine/show/frameloop.h"
#include "engine/show/playlist.h"
#include "tools/lib/mp3encode.h"

namespace {

std::string TempDir()
{
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/vornak-soundtrack-XXXXXX";
        dir = mkdtemp(pattern);
    }
    return dir;
}

struct RemoveTempDir : ::testing::Environment {
    void TearDown() override { std::filesystem::remove_all(TempDir()); }
};
const auto* remove_temp_dir = ::testing::AddGlobalTestEnvironment(new RemoveTempDir);

// A quiet tone of the given length. Long files are made at 8 kHz mono to
// keep encoding quick; the layer converts them to 44100 Hz stereo.
std::string Soundtrack(const std::string& name, double seconds, int rate)
{
    std::string path = TempDir() + "/" + name;
    if (access(path.c_str(), R_OK) == 0) return path;
    std::vector<int16_t> pcm = MakeTone(seconds, rate, 220.0, 3000);
    for (size_t i = 0; i < pcm.size() / 2; i++) pcm[i] = pcm[i * 2];
    std::string error;
    EXPECT_TRUE(EncodeMP3(path, pcm.data(), pcm.size() / 2, 1, rate, rate < 16000 ? 8 : 64, 9, &error))
        << error;
    return path;
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Each test opens the soundtrack afresh, as start-up does.
struct AudioSoundtrack : ::testing::Test {
    std::string log;
    void Open(const std::string& path)
    {
        music_started = -1;
        millis = 0.0f;
        testing::internal::CaptureStdout();
        InitAudio(path.c_str());
        log = testing::internal::GetCapturedStdout();
    }
    void TearDown() override { BASS_Free(); }
};

TEST_F(AudioSoundtrack, StartUpLogsTheDecodedLengthOfTheFile)
{
    std::string path = Soundtrack("three-seconds.mp3", 3.0, 44100);
    Open(path);
    ASSERT_NE(music_channel, 0u);
    EXPECT_EQ(log, "--- VORNAK-ENGINE: InitAudio()\n"
                   "\tInitAudio() - loading soundtrack from file \"" + path + "\"\n"
                   "\tstreaming file [529200 bytes]\n");
    EXPECT_EQ(music_started, -1);
}

TEST_F(AudioSoundtrack, ClockStaysAtZeroWhileLoadingThenFollowsPlayback)
{
    // The show's case: the soundtrack is shorter than the one-time position
    // request, which is refused, so playback runs from the start.
    Open(Soundtrack("three-seconds.mp3", 3.0, 44100));

    bool loaded = assets_loaded;
    assets_loaded = false;
    for (int i = 0; i < 3; i++) logic();
    SleepMs(100);
    for (int i = 0; i < 3; i++) logic();
    assets_loaded = loaded;
    EXPECT_EQ(millis, 0.0f);
    EXPECT_EQ(music_started, -1);
    EXPECT_EQ(BASS_ChannelGetPosition(music_channel, BASS_POS_BYTE), 0u);  // silent

    MusicStep();
    double start = NowMs();
    EXPECT_EQ(music_started, 1);
    EXPECT_GE(millis, 0.0f);
    EXPECT_LT(millis, 50.0f);
    float previous = millis;
    for (int i = 0; i < 30; i++) {
        SleepMs(10);
        MusicStep();
        EXPECT_GE(millis, previous);
        previous = millis;
    }
    // The clock runs with real time, allowing for the first blocks and a busy machine.
    double elapsed = NowMs() - start;
    EXPECT_GT(millis, elapsed - 300.0);
    EXPECT_LT(millis, elapsed + 50.0);
    EXPECT_EQ(music_started, 1);
}

TEST_F(AudioSoundtrack, PositionRequestIsMadeOnceRightAfterTheStart)
{
    // A soundtrack long enough for the request to be honoured shows where
    // the clock starts, and that later steps do not ask again.
    Open(Soundtrack("long.mp3", 324.0, 8000));
    ASSERT_GT(BASS_ChannelGetLength(music_channel, BASS_POS_BYTE), 57000000u + 176400u);

    MusicStep();
    double start = NowMs();
    float requested = (float)((double)(float)(57000000 / 176400.0) * 1000.0);
    EXPECT_GE(millis, requested);
    EXPECT_LT(millis, requested + 50.0f);
    // Asked again, the clock would be back at the request; it has moved on.
    SleepMs(400);
    MusicStep();
    double elapsed = NowMs() - start;
    EXPECT_GT(millis - requested, elapsed - 300.0);
    EXPECT_LT(millis - requested, elapsed + 50.0);
    EXPECT_GT(millis - requested, 50.0f);
}

}  // namespace
