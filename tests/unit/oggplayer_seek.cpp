// Seeking and rewinding: the frame handed out after seek(t) is, byte for
// byte, the one a straight decode from the start shows at t, and playback
// goes on from there in step with the clock; rewind goes back to the first
// frame; seeks while the decoding thread runs.
// test-labels: tsan
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "oggplayer/oggplayer.h"
#include "tests/support/theora_frames.h"
#include "tools/lib/theora_clip.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::atomic<double> held{0.0};
double HeldClock()
{
    return held.load();
}

// The test clip with a noise texture drifting through its bottom left: its
// keyframes span pages and its other frames share them, so seeks start
// mid-page and on packets continued from the page before.
ClipParams TexturedClip(int frames, int fps, int keyframe_interval)
{
    ClipParams params;
    params.frame_width = 160;
    params.frame_height = 96;
    params.frames = frames;
    params.fps_numerator = fps;
    params.keyframe_interval = keyframe_interval;
    params.paint = [](ClipFrame& f) {
        PaintTestFrame(f, 0, 0, f.width, f.height);
        for (int y = f.height / 2; y < f.height; y++) {
            for (int x = 0; x < f.width / 2; x++) {
                unsigned h = ((unsigned)(x - 2 * f.index + 1000) * 2654435761u) ^ ((unsigned)y * 40503u);
                f.y[y * f.width + x] = (unsigned char)(40 + (h >> 24) % 160);
            }
        }
    };
    return params;
}

// The test clip, 480 x 288, under a texture drifting one pixel a frame with
// fresh coarse grain over it, coded at the highest quality: most packets are
// longer than a page, so most pages end one packet continued from the page
// before and start the next, some end none, and a keyframe's packet may be
// the last to end on its page.
ClipParams GrainyClip(int frames, int fps, int keyframe_interval)
{
    ClipParams params = TexturedClip(frames, fps, keyframe_interval);
    params.frame_width = 480;
    params.frame_height = 288;
    params.quality = 63;
    params.paint = [](ClipFrame& f) {
        PaintTestFrame(f, 0, 0, f.width, f.height);
        for (int y = 0; y < f.height; y++) {
            for (int x = 0; x < f.width; x++) {
                if (x < f.width / 2 && y < f.height / 2) continue;   // the marker stays readable
                unsigned texture = ((unsigned)(x - f.index + 1000) * 2654435761u) ^ ((unsigned)y * 40503u);
                unsigned grain = (((unsigned)x * 7919u + (unsigned)y * 104729u + (unsigned)f.index * 15485863u) *
                                  2246822519u) >> 26;
                f.y[y * f.width + x] = (unsigned char)(24 + (texture >> 24) % 160 + grain);
            }
        }
    };
    return params;
}

// Takes the frame handed out next, if any, as packed planes.
bool Take(OggPlayer& player, DecodedFrame* got)
{
    YUVBuffer yuv;
    if (!player.yuv_buffer_try_lock(&yuv)) return false;
    CopyPlanes(yuv, got);
    player.yuv_buffer_unlock();
    return true;
}

void ExpectPicture(const DecodedFrame& got, const std::vector<DecodedFrame>& straight, int want)
{
    const DecodedFrame& ref = straight[want];
    int which = FindDecodedFrame(straight, got.hash);
    EXPECT_TRUE(got.y == ref.y && got.u == ref.u && got.v == ref.v)
        << "want frame " << want << ", got "
        << (which >= 0 ? "frame " + std::to_string(which) : std::string("a picture no straight decode shows"));
}

// The first keyframes after frame 0.
std::vector<int> Keyframes(const std::vector<DecodedFrame>& frames)
{
    std::vector<int> keys;
    for (size_t i = 1; i < frames.size(); i++)
        if (frames[i].keyframe) keys.push_back((int)i);
    return keys;
}

struct SeekCase {
    const char* what;
    double time;   // video seconds asked for
    int frame;     // the frame due there
};

// Runs the cases in order on one player on the held clock: each seek hands
// over the frame due, and one and a half frames later the next one follows
// (or, after the last frame, playback is over).
void RunSeekTable(OggPlayer& player, const std::vector<DecodedFrame>& straight, double fps,
                  const std::vector<SeekCase>& cases)
{
    const int last = (int)straight.size() - 1;
    double source = 50.0;
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.what);
        source += 7.25;   // any value of the source: the video's origin moves
        held = source;
        player.seek(c.time);
        // Video time now reads the time asked for: a negative one is 0, one
        // past the last frame that frame's start.
        double now = c.time < 0.0 ? 0.0 : c.time >= (last + 1) / fps ? last / fps : c.time;
        DecodedFrame got;
        ASSERT_TRUE(Take(player, &got));
        ExpectPicture(got, straight, c.frame);
        EXPECT_FALSE(Take(player, &got)) << "the frame was handed out twice";

        held = source + (c.frame + 1.5) / fps - now;
        if (c.frame < last) {
            ASSERT_TRUE(Take(player, &got));
            ExpectPicture(got, straight, c.frame + 1);
        } else {
            EXPECT_FALSE(Take(player, &got));
            EXPECT_FALSE(player.playing());
        }
    }
}

struct OggPlayerSeek : ::testing::Test {
    static fs::path dir;
    static std::string clip, grainy;   // 48 frames each, a keyframe every 8
    static std::vector<DecodedFrame> straight, grainy_straight;
    static const int kFps = 25;

    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/vornak-oggseek-XXXXXX";
        dir = mkdtemp(tmpl);
        clip = (dir / "textured.ogg").string();
        ClipResult r = WriteTheoraClip(clip, TexturedClip(48, kFps, 8));
        ASSERT_TRUE(r.ok) << r.error;
        straight = DecodeTheoraFrames(clip);
        grainy = (dir / "grainy.ogg").string();
        r = WriteTheoraClip(grainy, GrainyClip(48, kFps, 8));
        ASSERT_TRUE(r.ok) << r.error;
        grainy_straight = DecodeTheoraFrames(grainy);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    void TearDown() override { OggPlayer::use_clock(nullptr); }
};
fs::path OggPlayerSeek::dir;
std::string OggPlayerSeek::clip, OggPlayerSeek::grainy;
std::vector<DecodedFrame> OggPlayerSeek::straight, OggPlayerSeek::grainy_straight;

TEST_F(OggPlayerSeek, SeekHandsOverTheFrameAStraightDecodeShowsThere)
{
    for (auto [path, frames] : {std::pair{clip, &straight}, {grainy, &grainy_straight}}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(frames->size(), 48u);
        std::vector<int> keys = Keyframes(*frames);
        ASSERT_GE(keys.size(), 3u) << "the table needs several groups of pictures";
        const double fps = kFps;
        const int last = 47, k1 = keys[0], k2 = keys[1], k3 = keys[2];
        ASSERT_GE(k1, 4);
        OggPlayer::use_clock(HeldClock);
        OggPlayer player(path, AF_S16LSB, 2, 44100, VF_BGRA);
        ASSERT_FALSE(player.fail());
        RunSeekTable(player, *frames, fps,
                     {
                         {"0, never played", 0.0, 0},
                         {"inside the first group", (k1 / 2 + 0.4) / fps, k1 / 2},
                         {"exactly on a keyframe", k2 / fps, k2},
                         {"mid-video", (last / 2 + 0.7) / fps, last / 2},
                         {"just before a keyframe, backward", k2 / fps - 0.001, k2 - 1},
                         {"the last frame of a group", (k3 - 1 + 0.5) / fps, k3 - 1},
                         {"the last frame", (last + 0.5) / fps, last},
                         {"past the end, after the end", 60.0, last},
                         {"after the end", (k3 + 2.5) / fps, k3 + 2},
                         {"negative", -2.0, 0},
                     });
        // Every frame, from the last back to the first: each start page and
        // each position of a frame's packet on its pages.
        for (int f = last; f >= 0; f--) {
            player.seek((f + 0.5) / fps);
            DecodedFrame got;
            ASSERT_TRUE(Take(player, &got)) << "frame " << f;
            ExpectPicture(got, *frames, f);
        }
    }
}

// A file cut short inside its video data ends with the last packet that is
// complete there: a seek past the cut shows that frame, as a straight decode
// of the cut file ends, and playback then ends with the file.
TEST_F(OggPlayerSeek, SeekInAFileCutShortEndsAtItsLastCompleteFrame)
{
    std::string cut = (dir / "cut.ogg").string();
    fs::copy_file(grainy, cut, fs::copy_options::overwrite_existing);
    fs::resize_file(cut, fs::file_size(grainy) * 3 / 5 + 1234);
    std::vector<DecodedFrame> frames = DecodeTheoraFrames(cut);
    ASSERT_GT(frames.size(), 10u);
    ASSERT_LT(frames.size(), 40u);
    const int last = (int)frames.size() - 1;
    OggPlayer::use_clock(HeldClock);
    OggPlayer player(cut, AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    RunSeekTable(player, frames, kFps,
                 {
                     {"past the cut", 100.0, last},
                     {"before the cut", (last - 2.5) / kFps, last - 3},
                 });
}

// The show's own video, when it has been made: a few seeks over its length.
TEST_F(OggPlayerSeek, SeekInTheProductionVideo)
{
    const char* path = "data/video/video.ogg";
    if (!fs::exists(path)) GTEST_SKIP() << path << " has not been made";
    std::vector<DecodedFrame> frames = DecodeTheoraFrames(path, [](int) { return false; });
    ASSERT_GT(frames.size(), 200u);
    std::vector<int> keys = Keyframes(frames);
    ASSERT_GE(keys.size(), 3u);
    const int last = (int)frames.size() - 1, k = keys[keys.size() / 2];
    const double fps = 25.0;
    OggPlayer::use_clock(HeldClock);
    OggPlayer player(path, AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    // Planes are compared by their hashes here: the video is 875 frames.
    auto run = [&](const char* what, double time, int frame) {
        SCOPED_TRACE(what);
        held = held + 10.0;
        player.seek(time);
        YUVBuffer yuv;
        ASSERT_TRUE(player.yuv_buffer_try_lock(&yuv));
        uint64_t hash = HashPlanes(yuv);
        player.yuv_buffer_unlock();
        EXPECT_EQ(FindDecodedFrame(frames, hash), frame);
    };
    run("on a keyframe", k / fps, k);
    run("the last frame of a group", (k - 0.5) / fps, k - 1);
    run("mid-group", (k + 30.5) / fps, k + 30);
    run("the last frame", (last + 0.5) / fps, last);
    run("backward, into the first group", 0.5, 12);
}

// Rewind goes back to the state after open, from wherever the player was:
// not playing, no frame, and play() then starts with frame 0.
TEST_F(OggPlayerSeek, RewindThenPlayStartsFromTheFirstFrame)
{
    OggPlayer::use_clock(HeldClock);
    OggPlayer player(clip, AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    const char* states[] = {"never played", "after a seek", "after the end"};
    for (const char* state : states) {
        SCOPED_TRACE(state);
        held = 10.0;
        if (std::string(state) == "after a seek") player.seek(1.0);
        if (std::string(state) == "after the end") {
            player.seek(100.0);
            held = 20.0;
            DecodedFrame last;
            while (player.playing()) Take(player, &last);
        }
        player.rewind();
        EXPECT_FALSE(player.playing());
        DecodedFrame got;
        EXPECT_FALSE(Take(player, &got));

        held = 30.0;
        player.play();
        ASSERT_TRUE(Take(player, &got));
        ExpectPicture(got, straight, 0);
        held = 30.0 + 1.5 / kFps;
        ASSERT_TRUE(Take(player, &got));
        ExpectPicture(got, straight, 1);
    }
}

// On the wall clock video time restarts at the time asked for: at two
// frames a second, the due frame is handed out at once, the next one follows
// when its time comes, and a backward seek goes back.
TEST_F(OggPlayerSeek, SeekOnTheWallClockPlaysOnFromThere)
{
    std::string path = (dir / "slow.ogg").string();
    ClipResult r = WriteTheoraClip(path, TexturedClip(12, 2, 4));
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<DecodedFrame> slow = DecodeTheoraFrames(path);
    OggPlayer player(path, AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    player.play();
    for (auto [time, frame] : {std::pair{3.05, 6}, {1.05, 2}}) {
        SCOPED_TRACE(time);
        player.seek(time);
        DecodedFrame got;
        ASSERT_TRUE(Take(player, &got));
        ExpectPicture(got, slow, frame);
        Clock::time_point start = Clock::now();
        while (!Take(player, &got)) {
            ASSERT_LT(SecondsSince(start), 5.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ExpectPicture(got, slow, frame + 1);
    }
}

// Seeks while the decoding thread decodes and the reader takes frames
// (the thread sanitizer build watches for races): after each seek the
// frames handed out start at the one due and only move forward.
TEST_F(OggPlayerSeek, SeeksWhilePlayingHandOutOnlyFramesFromTheTimeAskedFor)
{
    OggPlayer player(clip, AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    player.play();
    const double times[] = {1.3, 0.1, 1.85, 0.0, 0.7, 5.0, 0.45, 1.02};
    for (int round = 0; round < 24; round++) {
        double time = times[round % 8];
        SCOPED_TRACE(time);
        player.seek(time);
        int due = std::min((int)std::floor(time * kFps), 47);
        int previous = due - 1;
        int got = 0;
        Clock::time_point start = Clock::now();
        // 30 ms of frames after the first one, which must come (a seek that
        // hands out nothing is no seek).
        Clock::time_point first;
        while (SecondsSince(start) < 2.0 && !(got > 0 && SecondsSince(first) >= 0.03)) {
            YUVBuffer yuv;
            if (player.yuv_buffer_try_lock(&yuv)) {
                // The marker's grey names the frame, whatever post-processing
                // a late frame made the decoder drop.
                int n = TestFrameFromLuma(yuv.y[yuv.y_height / 4 * yuv.y_stride + yuv.y_width / 4]);
                player.yuv_buffer_unlock();
                EXPECT_GT(n, previous);
                previous = n;
                if (got++ == 0) first = Clock::now();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GT(got, 0) << "no frame after the seek";
    }
    player.close();
    EXPECT_FALSE(player.playing());
}

}  // namespace
