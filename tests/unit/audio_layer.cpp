// The audio layer on the real SDL audio subsystem (dummy and disk drivers)
// and the real libmpg123, with MP3 files encoded by libmp3lame at test time.
// test-labels: tsan
#include <gtest/gtest.h>

#include <mpg123.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "tools/lib/mp3encode.h"

namespace {

const QWORD ALL_BITS = ~(QWORD)0;
const int RATE = 44100;
const QWORD BYTES_PER_SECOND = RATE * 4;

// The test's files live in one temporary folder, removed at the end.
std::string TempDir()
{
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/vornak-audio-XXXXXX";
        dir = mkdtemp(pattern);
    }
    return dir;
}

struct RemoveTempDir : ::testing::Environment {
    void TearDown() override { std::filesystem::remove_all(TempDir()); }
};
const auto* remove_temp_dir = ::testing::AddGlobalTestEnvironment(new RemoveTempDir);

// A stereo tone of the given length, encoded once per name.
std::string ToneMP3(const std::string& name, double seconds, int rate = RATE, int channels = 2)
{
    std::string path = TempDir() + "/" + name;
    if (access(path.c_str(), R_OK) == 0) return path;
    // Different tones left and right, so a swapped or doubled channel shows.
    std::vector<int16_t> pcm = MakeTone(seconds, rate, 440.0, 12000);
    std::vector<int16_t> right = MakeTone(seconds, rate, 660.0, 9000);
    for (size_t i = 0; i < pcm.size() / 2; i++) pcm[i * 2 + 1] = right[i * 2 + 1];
    if (channels == 1)
        for (size_t i = 0; i < pcm.size() / 2; i++) pcm[i] = pcm[i * 2];
    std::string error;
    EXPECT_TRUE(EncodeMP3(path, pcm.data(), pcm.size() / 2, channels, rate, 128, 7, &error)) << error;
    return path;
}

// Decodes a whole file to 16-bit stereo at 44100 Hz with libmpg123 directly,
// independently of the layer.
std::vector<int16_t> DecodeReference(const std::string& path)
{
    std::vector<int16_t> pcm;
    mpg123_init();
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(mh);
    mpg123_format(mh, RATE, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(mh, path.c_str()) == MPG123_OK) {
        unsigned char buf[16384];
        size_t got = 0;
        int rc;
        do {
            rc = mpg123_read(mh, buf, sizeof buf, &got);
            pcm.insert(pcm.end(), (int16_t*)buf, (int16_t*)(buf + got));
        } while (rc == MPG123_OK || rc == MPG123_NEW_FORMAT);
    }
    mpg123_delete(mh);
    return pcm;
}

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Sets an environment variable for the scope of a test.
struct ScopedEnv {
    std::string name, old;
    bool had;
    ScopedEnv(const char* n, const char* value) : name(n)
    {
        const char* o = getenv(n);
        had = o != nullptr;
        if (had) old = o;
        setenv(n, value, 1);
    }
    ~ScopedEnv()
    {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

struct AudioLayer : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(BASS_Init(-1, RATE, 0, nullptr, nullptr)) << BASS_ErrorGetCode(); }
    void TearDown() override { BASS_Free(); }
};

TEST(AudioLayerErrors, CallsFailWithTheirErrorCodes)
{
    std::string tone = ToneMP3("tone2.mp3", 2.0);
    std::string text = TempDir() + "/not-an-mp3.txt";
    {
        std::ofstream out(text);
        for (int i = 0; i < 200; i++) out << "This is a text file, not sound.\n";
    }
    std::string empty = TempDir() + "/empty.mp3";
    std::ofstream(empty).close();

    // No device yet.
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, tone.c_str(), 0, 0, BASS_STREAM_PRESCAN), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_Init(1, RATE, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);

    ASSERT_TRUE(BASS_Init(-1, RATE, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    EXPECT_FALSE(BASS_Init(-1, RATE, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);

    struct Case {
        const char* what;
        std::string path;
        BOOL mem;
        QWORD offset;
        int error;
    } cases[] = {
        {"missing file", TempDir() + "/missing.mp3", FALSE, 0, BASS_ERROR_FILEOPEN},
        {"a directory", TempDir(), FALSE, 0, BASS_ERROR_FILEOPEN},
        {"text file", text, FALSE, 0, BASS_ERROR_FILEFORM},
        {"empty file", empty, FALSE, 0, BASS_ERROR_FILEFORM},
        {"from memory", tone, TRUE, 0, BASS_ERROR_NOTAVAIL},
        {"part of a file", tone, FALSE, 100, BASS_ERROR_NOTAVAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BASS_StreamCreateFile(c.mem, c.path.c_str(), c.offset, 0, BASS_STREAM_PRESCAN), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), c.error);
    }
    EXPECT_EQ(BASS_StreamCreateURL("http://localhost/x.mp3", 0, BASS_STREAM_PRESCAN, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);

    // A freed stream's handle names nothing any more, and handles are not reused.
    DWORD stream = BASS_StreamCreateFile(FALSE, tone.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(BASS_StreamFree(stream));
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), ALL_BITS);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_ChannelPlay(stream, FALSE));
    EXPECT_EQ(BASS_ChannelBytes2Seconds(stream, 0), -1.0);
    DWORD again = BASS_StreamCreateFile(FALSE, tone.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    EXPECT_NE(again, stream);
    EXPECT_TRUE(BASS_Free());
    EXPECT_FALSE(BASS_ChannelPlay(again, FALSE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

TEST(AudioLayerErrors, AnUnknownDriverFailsInit)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "vornak-no-such-driver");
    EXPECT_FALSE(BASS_Init(-1, RATE, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
}

TEST_F(AudioLayer, LengthIsTheExactDecodedLengthInDeviceFormat)
{
    struct Case {
        const char* name;
        double seconds;
        int rate, channels;
    } cases[] = {
        {"tone2.mp3", 2.0, 44100, 2},
        {"tone-odd.mp3", 1.2345, 44100, 2},
        {"tone-22k-mono.mp3", 1.0, 22050, 1},  // converted: still 176400 bytes a second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = ToneMP3(c.name, c.seconds, c.rate, c.channels);
        DWORD stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
        ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
        QWORD expected = (QWORD)std::llround(c.seconds * c.rate) * RATE / c.rate * 4;
        QWORD length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
        EXPECT_EQ(length, expected);
        EXPECT_EQ(length, DecodeReference(path).size() * 2);
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, length), c.seconds, 1e-4);
        EXPECT_EQ(BASS_ChannelBytes2Seconds(stream, BYTES_PER_SECOND), 1.0);

        EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD), ALL_BITS);
        EXPECT_EQ(BASS_StreamGetFilePosition(stream, BASS_FILEPOS_END), (QWORD)std::ifstream(path, std::ios::ate).tellg());
        EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), 0u);
    }
}

TEST_F(AudioLayer, SeekingInsideMovesAndPastTheEndChangesNothing)
{
    std::string path = ToneMP3("tone2.mp3", 2.0);
    DWORD stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(stream, 0u);
    QWORD length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);

    EXPECT_TRUE(BASS_ChannelSetPosition(stream, 176400, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), 176400u);
    EXPECT_TRUE(BASS_ChannelSetPosition(stream, 1003, BASS_POS_BYTE));  // rounded down to a frame
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), 1000u);

    for (QWORD past : {length + 4, length + 1000000, (QWORD)57000000}) {
        EXPECT_FALSE(BASS_ChannelSetPosition(stream, past, BASS_POS_BYTE));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
        EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), 1000u);
    }
    EXPECT_TRUE(BASS_ChannelSetPosition(stream, length, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), length);
}

TEST_F(AudioLayer, PositionFollowsWallTimeWithoutGoingBackAndStopsAtTheEnd)
{
    std::string path = ToneMP3("tone2.mp3", 2.0);
    DWORD stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(stream, 0u);
    QWORD length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);

    SleepMs(100);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), 0u);  // silent until played
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    double start = Now();
    QWORD previous = 0;
    int decreases = 0;
    while (Now() - start < 1.0) {
        QWORD pos = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
        if (pos < previous) decreases++;
        previous = pos;
        SleepMs(1);
    }
    double elapsed = Now() - start;
    EXPECT_EQ(decreases, 0);
    // It follows real time (not the dummy driver's own pace, several percent
    // off), allowing for the first blocks and a busy machine.
    double played = BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream, BASS_POS_BYTE));
    EXPECT_GT(played, elapsed - 0.3);
    EXPECT_LT(played, elapsed + 0.05);

    double deadline = Now() + 5.0;
    while (BASS_ChannelGetPosition(stream, BASS_POS_BYTE) < length && Now() < deadline) SleepMs(10);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), length);
    SleepMs(100);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), length);

    // Restarting plays it again from the start.
    EXPECT_TRUE(BASS_ChannelPlay(stream, TRUE));
    EXPECT_LT(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), 176400u / 10);
}

TEST_F(AudioLayer, APauseHoldsThePositionAndPlayGoesOnFromIt)
{
    std::string path = ToneMP3("tone2.mp3", 2.0);
    DWORD stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(stream, 0u);
    EXPECT_TRUE(BASS_ChannelPause(stream));  // not playing: nothing changes
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), 0u);

    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    SleepMs(300);
    QWORD before = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
    ASSERT_TRUE(BASS_ChannelPause(stream));
    QWORD paused = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
    // Where it was heard, not where the decoder had got to.
    EXPECT_GE(paused, before);
    EXPECT_LT(paused, before + BYTES_PER_SECOND / 20);
    EXPECT_EQ(paused % 4, 0u);
    SleepMs(300);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), paused);

    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), paused);  // no jump at the resume
    double start = Now();
    SleepMs(200);
    QWORD later = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
    double elapsed = Now() - start;
    EXPECT_GT(later + (QWORD)(0.3 * BYTES_PER_SECOND), paused + (QWORD)(elapsed * BYTES_PER_SECOND));
    EXPECT_LE(later, paused + (QWORD)((elapsed + 0.01) * BYTES_PER_SECOND));
}

TEST(AudioLayerCapture, TheDiskDriverReceivesTheStreamFromTheSeekPointToTheEnd)
{
    std::string capture = TempDir() + "/capture.raw";
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", capture.c_str());
    ScopedEnv delay("SDL_DISKAUDIODELAY", "5");  // about four times real time
    std::string path = ToneMP3("tone2.mp3", 2.0);
    const QWORD seek = 176400 / 2;  // half a second in

    ASSERT_TRUE(BASS_Init(-1, RATE, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    DWORD stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(stream, 0u);
    QWORD length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, seek, BASS_POS_BYTE));
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    double deadline = Now() + 10.0;
    while (BASS_ChannelGetPosition(stream, BASS_POS_BYTE) < length && Now() < deadline) SleepMs(10);
    SleepMs(50);
    ASSERT_TRUE(BASS_Free());

    std::vector<int16_t> reference = DecodeReference(path);
    ASSERT_EQ(reference.size() * 2, length);
    reference.erase(reference.begin(), reference.begin() + seek / 2);
    std::ifstream in(capture, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> captured(bytes.size() / 2);
    memcpy(captured.data(), bytes.data(), captured.size() * 2);

    // Silence until the play call, then exactly the stream's sound from the
    // seek point to its end, then silence again.
    size_t ref_first = 0, cap_first = 0;
    while (ref_first < reference.size() && reference[ref_first] == 0) ref_first++;
    while (cap_first < captured.size() && captured[cap_first] == 0) cap_first++;
    ASSERT_LT(ref_first, 100u);  // the tone is sounding at the seek point
    ASSERT_GE(cap_first, ref_first);
    size_t start = cap_first - ref_first;
    ASSERT_GE(captured.size(), start + reference.size());
    EXPECT_EQ(start % 2, 0u);  // whole frames
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), captured.begin() + start));
    EXPECT_TRUE(std::all_of(captured.begin() + start + reference.size(), captured.end(),
                            [](int16_t s) { return s == 0; }));
}

// A seek while the stream plays: the device goes on from the new point after
// at most the block it already held, with nothing of the old position after
// that, sample for sample.
TEST(AudioLayerCapture, ASeekWhilePlayingIsHeardFromItsPointAfterTheHeldBlock)
{
    std::string capture = TempDir() + "/seek.raw";
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", capture.c_str());
    ScopedEnv delay("SDL_DISKAUDIODELAY", "5");
    // A rising sweep: no stretch of it sounds like another, so where the
    // device is in the stream can be read off its samples.
    std::string path = TempDir() + "/sweep.mp3";
    const int seconds = 3;
    std::vector<int16_t> pcm((size_t)RATE * seconds * 2);
    double phase = 0.0;
    for (size_t i = 0; i < pcm.size() / 2; i++) {
        phase += 2.0 * M_PI * (200.0 + 3000.0 * (double)i / (RATE * seconds)) / RATE;
        pcm[i * 2] = pcm[i * 2 + 1] = (int16_t)(12000.0 * std::sin(phase));
    }
    std::string error;
    ASSERT_TRUE(EncodeMP3(path, pcm.data(), pcm.size() / 2, 2, RATE, 128, 7, &error)) << error;
    std::vector<int16_t> reference = DecodeReference(path);

    ASSERT_TRUE(BASS_Init(-1, RATE, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    DWORD stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    double deadline = Now() + 10.0;
    while (BASS_ChannelGetPosition(stream, BASS_POS_BYTE) < BYTES_PER_SECOND / 2 && Now() < deadline) SleepMs(2);
    const QWORD target = BYTES_PER_SECOND * 2 + 4 * 123;
    // What the device wrote before the seek: its sound from the seek point
    // comes after this (read before the call, since the device may take a
    // block between the seek and any later look).
    size_t written_at_seek = std::filesystem::file_size(capture);
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, target, BASS_POS_BYTE));
    // The position reads the seek point at once; it moves on only from the
    // device's next block, which on a slow (sanitized) build may already have
    // been taken: less than one block of 1024 frames then.
    QWORD after_seek = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
    EXPECT_GE(after_seek, target);
    EXPECT_LT(after_seek, target + 1024 * 4);
    while (BASS_ChannelGetPosition(stream, BASS_POS_BYTE) < target + BYTES_PER_SECOND / 2 && Now() < deadline)
        SleepMs(2);
    ASSERT_TRUE(BASS_Free());

    std::ifstream in(capture, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> captured(bytes.size() / 2);
    memcpy(captured.data(), bytes.data(), captured.size() * 2);
    const int16_t* from_target = reference.data() + target / 2;
    const size_t check = RATE / 4 * 2;   // a quarter of a second, both channels
    size_t found = std::string::npos;
    for (size_t at = written_at_seek / 2 / 2 * 2; at + check <= captured.size(); at += 2) {
        if (std::equal(from_target, from_target + check, captured.begin() + at)) {
            found = at;
            break;
        }
    }
    ASSERT_NE(found, std::string::npos) << "the sound from the seek point never came";
    // Between the look and the new sound: at most the blocks the device and
    // the driver already held, and one written between the look and the call
    // (1024 frames each).
    EXPECT_LE((found - written_at_seek / 2) / 2, 3u * 1024u);
}

// A grain: 40 ms of the stream from a position, heard whole in its middle,
// faded in and out at its edges, and nothing after it.
TEST(AudioLayerCapture, AGrainPlaysItsSpanWithFadedEdgesAndStops)
{
    std::string capture = TempDir() + "/grain.raw";
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", capture.c_str());
    ScopedEnv delay("SDL_DISKAUDIODELAY", "5");
    std::string path = ToneMP3("tone2.mp3", 2.0);
    ASSERT_TRUE(BASS_Init(-1, RATE, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    DWORD stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(stream, 0u);
    const QWORD at = BYTES_PER_SECOND / 2 + 4 * 77;
    const DWORD bytes = 40 * 44100 / 1000 * 4;
    EXPECT_FALSE(AudioPlayGrain(stream, BASS_ChannelGetLength(stream, BASS_POS_BYTE) + 4, bytes));
    ASSERT_TRUE(AudioPlayGrain(stream, at, bytes));
    SleepMs(400);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), at + bytes);   // stopped by itself
    ASSERT_TRUE(BASS_Free());

    std::vector<int16_t> reference = DecodeReference(path);
    std::ifstream in(capture, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> heard(raw.size() / 2);
    memcpy(heard.data(), raw.data(), heard.size() * 2);
    size_t first = 0, last = heard.size();
    while (first < heard.size() && heard[first] == 0) first++;
    while (last > first && heard[last - 1] == 0) last--;
    ASSERT_LT(first, heard.size()) << "nothing was heard";
    first -= first % 2;
    // Its length, give or take the fades' silent first and last samples.
    EXPECT_NEAR((double)(last - first) / 2, bytes / 4.0, 16.0);
    // The middle, away from the fades, is the stream's own sound there
    // (where the grain begins among the first quiet samples is found by
    // matching).
    const int16_t* expected = reference.data() + at / 2;
    const long fade = 220 * 2;   // 5 ms, both channels
    long best = 1L << 30;
    for (long shift = -16; shift <= 16; shift += 2) {
        long off = 0;
        for (long i = fade; i + fade < (long)bytes / 2; i++) {
            long k = (long)first + shift + i;
            off += k < 0 || k >= (long)heard.size() || heard[(size_t)k] != expected[i];
        }
        best = std::min(best, off);
    }
    EXPECT_EQ(best, 0) << "the grain's middle is not the stream's sound";
    // And the edges rise from and fall to silence.
    EXPECT_LT(std::abs(heard[first]), 2000);
    EXPECT_LT(std::abs(heard[last - 1]), 2000);
}

// Device 0 plays without a sound card: no audio driver is asked for, and a
// playing stream's position runs with the steady clock exactly as a device's
// would, through pause, resume, a seek and the end.
TEST(AudioLayerSilent, WithoutASoundCardTheClockRunsAsADevicesWould)
{
    ScopedEnv driver("SDL_AUDIODRIVER", "vornak-no-such-driver");
    ASSERT_TRUE(BASS_Init(0, RATE, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    std::string path = ToneMP3("tone2.mp3", 2.0);
    DWORD stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    QWORD length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
    SleepMs(50);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), 0u);  // still until played

    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    double start = Now();
    QWORD previous = 0;
    int decreases = 0, torn = 0;
    while (Now() - start < 0.5) {
        QWORD pos = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
        decreases += pos < previous;
        torn += pos % 4 != 0;
        previous = pos;
        SleepMs(1);
    }
    double elapsed = Now() - start;
    EXPECT_EQ(decreases, 0);
    EXPECT_EQ(torn, 0);
    double played = BASS_ChannelBytes2Seconds(stream, BASS_ChannelGetPosition(stream, BASS_POS_BYTE));
    EXPECT_GT(played, elapsed - 0.02);
    EXPECT_LT(played, elapsed + 0.02);

    ASSERT_TRUE(BASS_ChannelPause(stream));
    QWORD paused = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
    SleepMs(200);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), paused);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    SleepMs(100);
    QWORD resumed = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
    EXPECT_GT(resumed, paused + BYTES_PER_SECOND / 20);
    EXPECT_LT(resumed, paused + BYTES_PER_SECOND / 5);

    // A seek lands where asked and plays on from there; past the end stays put.
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, length - BYTES_PER_SECOND / 10, BASS_POS_BYTE));
    EXPECT_LT(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), length);
    EXPECT_FALSE(BASS_ChannelSetPosition(stream, length + 4, BASS_POS_BYTE));
    SleepMs(200);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), length);
    EXPECT_TRUE(AudioCheckDevice());   // nothing to lose
    EXPECT_TRUE(BASS_Free());
}

// A device the system takes away mid-play, through SDL's own path: the disk
// driver writes into a pipe, and when the pipe's reader goes the failed
// write makes SDL mark the device lost. The layer notices once and the
// stream plays on silently from where it was heard, at real-time pace.
TEST(AudioLayerCapture, ALostDeviceGoesOnSilentlyFromWhereItWasHeard)
{
    std::string pipe = TempDir() + "/device.fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv file("SDL_DISKAUDIOFILE", pipe.c_str());
    signal(SIGPIPE, SIG_IGN);   // as the show does: a failed write, not the end of the process
    std::thread reader([&] {
        FILE* in = fopen(pipe.c_str(), "rb");
        if (!in) return;
        char buf[4096];
        double until = Now() + 0.6;
        while (Now() < until && fread(buf, 1, sizeof buf, in) > 0) {
        }
        fclose(in);   // the device goes away
    });
    std::string path = ToneMP3("tone4.mp3", 4.0);
    ASSERT_TRUE(BASS_Init(-1, RATE, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    DWORD stream = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));

    int reports = 0;
    QWORD at_loss = 0, before_loss = 0, previous = 0;
    int decreases = 0;
    double deadline = Now() + 3.0, lost_at = 0.0;
    while (Now() < deadline && reports == 0) {
        if (!AudioCheckDevice()) {
            reports++;
            lost_at = Now();
            before_loss = previous;
            at_loss = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
        }
        QWORD pos = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
        decreases += pos < previous;
        previous = pos;
        SleepMs(2);
    }
    reader.join();
    ASSERT_EQ(reports, 1) << "SDL never reported the device gone";
    EXPECT_GE(at_loss, before_loss);   // no step back as the silent clock takes over
    // Heard for about the 0.6 s the reader took, give or take the pipe's buffer.
    EXPECT_GT(at_loss, BYTES_PER_SECOND / 4);
    EXPECT_LT(at_loss, BYTES_PER_SECOND * 2);
    SleepMs(300);
    EXPECT_TRUE(AudioCheckDevice());   // said once
    QWORD later = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
    double elapsed = Now() - lost_at;
    EXPECT_EQ(decreases, 0);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(stream, later - at_loss), elapsed, 0.03);
    EXPECT_TRUE(BASS_Free());
}

}  // namespace
