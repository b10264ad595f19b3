// The audio layer's seams for offline rendering: a virtual clock that alone
// moves playing streams, and decode-only streams read by the caller.
#include <gtest/gtest.h>
#include <mpg123.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "tools/lib/mp3encode.h"

namespace {

const int RATE = 44100;
const QWORD ALL_BITS = ~(QWORD)0;

// A 2-second stereo tone, encoded once.
std::string Tone()
{
    // The first call makes the file and later calls return the same path, so both tests and the
    // final cleanup share one encoding. The checks use EXPECT because an ASSERT cannot return from
    // a function that yields a value.
    static std::string path;
    if (!path.empty()) return path;
    char pattern[] = "/tmp/vornak-audio-virtual-XXXXXX";
    path = std::string(mkdtemp(pattern)) + "/tone.mp3";
    std::vector<int16_t> pcm = MakeTone(2.0, RATE, 440.0, 12000);
    std::string error;
    // The samples are interleaved stereo, so half their number is the count of frames handed to
    // the encoder.
    EXPECT_TRUE(EncodeMP3(path, pcm.data(), pcm.size() / 2, 2, RATE, 128, 7, &error)) << error;
    return path;
}

// Runs once after the last test and removes the whole directory that mkdtemp made, not just the
// MP3 in it.
struct RemoveTone : ::testing::Environment {
    void TearDown() override { std::filesystem::remove_all(std::filesystem::path(Tone()).parent_path()); }
};
// The variable exists only so that the registration runs during static initialization, before the
// tests start. GoogleTest owns the environment and deletes it.
const auto* remove_tone = ::testing::AddGlobalTestEnvironment(new RemoveTone);

struct AudioVirtual : ::testing::Test {
    void SetUp() override
    {
        // SDL reads this variable when its audio starts, so it has to be set before BASS_Init. The
        // dummy driver lets the tests run on a machine without sound hardware.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(BASS_Init(-1, RATE, 0, nullptr, nullptr));
    }
    void TearDown() override { BASS_Free(); }
};

// Positions are in bytes of 16-bit stereo, four to a sample frame, which is why the expected
// values below are frame counts times 4.
QWORD Position(DWORD stream)
{
    return BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
}

TEST_F(AudioVirtual, PlayingStreamMovesWithTheVirtualClockOnly)
{
    DWORD stream = BASS_StreamCreateFile(FALSE, Tone().c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(stream, 0u);
    QWORD length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
    // The switch comes before the stream is played, so wall time has no chance to move it.
    ASSERT_TRUE(AudioUseVirtualClock());
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, RATE * 4, BASS_POS_BYTE));   // cued at 1 s
    ASSERT_TRUE(BASS_ChannelPlay(stream, FALSE));
    EXPECT_EQ(Position(stream), (QWORD)RATE * 4);

    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Position(stream), (QWORD)RATE * 4) << "wall time moved the stream";
    // The clock counts sample frames: 735 is 44100 / 60, one picture at 60 per second. Cued at
    // frame 44100, the stream is now at frame 44835, byte 179340.
    AudioSetVirtualClock(735);
    EXPECT_EQ(Position(stream), (QWORD)(RATE + 735) * 4);
    AudioSetVirtualClock(700);   // backwards: ignored
    EXPECT_EQ(Position(stream), (QWORD)(RATE + 735) * 4);

    // A seek while playing restarts from the new place at the clock's time.
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, 400, BASS_POS_BYTE));
    EXPECT_EQ(Position(stream), 400u);
    // The seek to byte 400 (frame 100) happened at clock 735. At 835 the stream has moved 100
    // frames further, to frame 200, which is byte 800.
    AudioSetVirtualClock(835);
    EXPECT_EQ(Position(stream), 800u);

    // It stays at the end.
    AudioSetVirtualClock(10 * RATE);
    EXPECT_EQ(Position(stream), length);
    EXPECT_EQ(BASS_ChannelBytes2Seconds(stream, length), (double)length / (RATE * 4));
}

TEST_F(AudioVirtual, DecodeStreamGivesTheDecodersSoundAndIsNeverPlayed)
{
    // The same file decoded by libmpg123 directly, in the device's format.
    mpg123_init();
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Clearing the accepted formats first leaves the next call's as the only one, so the decoder
    // must give 16-bit stereo at RATE.
    mpg123_format_none(mh);
    mpg123_format(mh, RATE, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    ASSERT_EQ(mpg123_open(mh, Tone().c_str()), MPG123_OK);
    // The scan makes mpg123_length exact instead of an estimate; the buffer size and the
    // comparison below depend on it.
    mpg123_scan(mh);
    std::vector<uint8_t> reference((size_t)mpg123_length(mh) * 4);
    size_t filled = 0;
    while (filled < reference.size()) {
        size_t done = 0;
        int rc = mpg123_read(mh, reference.data() + filled, reference.size() - filled, &done);
        filled += done;
        // MPG123_NEW_FORMAT only announces the output format and reading goes on after it. Other
        // codes, the normal end among them, leave the loop, and the check on `filled` then tells
        // whether everything arrived.
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
    }
    mpg123_delete(mh);
    ASSERT_EQ(filled, reference.size());

    DWORD stream = BASS_StreamCreateFile(FALSE, Tone().c_str(), 0, 0, BASS_STREAM_PRESCAN | BASS_STREAM_DECODE);
    ASSERT_NE(stream, 0u);
    ASSERT_EQ(BASS_ChannelGetLength(stream, BASS_POS_BYTE), (QWORD)reference.size());
    EXPECT_FALSE(BASS_ChannelPlay(stream, FALSE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DECODE);

    // Read in odd pieces: each is cut to whole sample frames.
    std::vector<uint8_t> got;
    // 1001 is deliberately no multiple of 4: 250 whole frames fit, so a read may give at most 1000
    // bytes.
    std::vector<uint8_t> piece(1001);
    while (true) {
        DWORD n = BASS_ChannelGetData(stream, piece.data(), (DWORD)piece.size());
        if (n == ~(DWORD)0) break;
        ASSERT_EQ(n % 4, 0u);
        ASSERT_LE(n, 1000u);
        got.insert(got.end(), piece.begin(), piece.begin() + n);
    }
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
    // Compared inside EXPECT_TRUE so that a mismatch prints two sizes rather than the contents of
    // both buffers.
    EXPECT_TRUE(got == reference) << got.size() << " bytes against " << reference.size();

    // From the middle on after a seek.
    QWORD middle = reference.size() / 2 - reference.size() / 2 % 4;
    // The stream has just reported its end, so this also shows that a seek makes it readable
    // again. The position was rounded down to a whole frame.
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, middle, BASS_POS_BYTE));
    std::vector<uint8_t> tail(reference.size() - middle);
    ASSERT_EQ(BASS_ChannelGetData(stream, tail.data(), (DWORD)tail.size()), (DWORD)tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), reference.begin() + (long)middle));

    // A stream made for playing is not read this way.
    DWORD played = BASS_StreamCreateFile(FALSE, Tone().c_str(), 0, 0, BASS_STREAM_PRESCAN);
    EXPECT_EQ(BASS_ChannelGetData(played, piece.data(), 1000), ~(DWORD)0);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    // An unknown handle gives an error value as wide as the return type: 64 set bits here, against
    // 32 for BASS_ChannelGetData.
    EXPECT_EQ(BASS_ChannelGetLength(99999, BASS_POS_BYTE), ALL_BITS);
}

}  // namespace
