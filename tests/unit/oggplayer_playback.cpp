// Playback on the decoding thread: which frames a reader gets and when, the
// frame lock, the end of the video, shared handles and video_read.
// test-labels: tsan
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "oggplayer/oggplayer.h"
#include "oggplayer/oggplayer_imp.h"
#include "tools/lib/theora_clip.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The luma of plane sample (x, y) of the picture, relative to its offset.
int Luma(const YUVBuffer& b, OggPlayer& p, int x, int y)
{
    return b.y[(p.offset_y() + y) * b.y_stride + p.offset_x() + x];
}

// The Cb and Cr of the chroma sample under picture pixel (x, y).
ClipYUV Sample(const YUVBuffer& b, OggPlayer& p, int x, int y)
{
    int px = p.offset_x() + x, py = p.offset_y() + y;
    int xdiv = b.y_width / b.uv_width, ydiv = b.y_height / b.uv_height;
    int c = (py / ydiv) * b.uv_stride + px / xdiv;
    return {b.y[py * b.y_stride + px], b.u[c], b.v[c]};
}

void ExpectNear(ClipYUV got, ClipYUV want, int tolerance)
{
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.u, want.u, tolerance);
    EXPECT_NEAR(got.v, want.v, tolerance);
}

struct OggPlayerPlayback : ::testing::Test {
    static fs::path dir;
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/vornak-oggplay-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static std::string Clip(const char* name, ClipParams params)
    {
        std::string path = (dir / name).string();
        if (!fs::exists(path)) {
            ClipResult r = WriteTheoraClip(path, params);
            EXPECT_TRUE(r.ok) << r.error;
        }
        return path;
    }
    static ClipParams Params(int frames, int fps)
    {
        ClipParams params;
        params.frames = frames;
        params.fps_numerator = fps;
        return params;
    }
};
fs::path OggPlayerPlayback::dir;

// A reader polling far faster than the frame rate gets every frame exactly
// once, in order, never before the previous frame's time is over (the
// moment its own display interval begins), with the planes and content the
// clip was made with.
TEST_F(OggPlayerPlayback, FastReaderGetsEveryFrameOnceInOrderAndOnTime)
{
    struct Case {
        const char* name;
        ClipChroma chroma;
        int fw, fh, pw, ph, px, py;
        bool vorbis;
        int uv_width, uv_height;
    } cases[] = {
        {"f420.ogg", CLIP_420, 64, 48, 0, 0, 0, 0, false, 32, 24},
        {"f422.ogg", CLIP_422, 64, 48, 0, 0, 0, 0, false, 32, 48},
        {"f444.ogg", CLIP_444, 64, 48, 0, 0, 0, 0, false, 64, 48},
        {"fodd.ogg", CLIP_420, 96, 64, 81, 41, 7, 5, false, 48, 32},
        {"fmux.ogg", CLIP_420, 64, 48, 0, 0, 0, 0, true, 32, 24},
    };
    const int frames = 8, fps = 6;
    const double period = 1.0 / fps;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipParams params = Params(frames, fps);
        params.chroma = c.chroma;
        params.frame_width = c.fw;
        params.frame_height = c.fh;
        params.picture_width = c.pw;
        params.picture_height = c.ph;
        params.picture_x = c.px;
        params.picture_y = c.py;
        params.vorbis = c.vorbis;
        OggPlayer player(Clip(c.name, params), AF_S16LSB, 2, 44100, VF_BGRA);
        ASSERT_FALSE(player.fail());
        int pw = c.pw ? c.pw : c.fw, ph = c.ph ? c.ph : c.fh;

        YUVBuffer yuv;
        EXPECT_FALSE(player.yuv_buffer_try_lock(&yuv));   // not playing yet
        Clock::time_point start = Clock::now();
        player.play();
        std::vector<int> seen;
        while (player.playing()) {
            if (player.yuv_buffer_try_lock(&yuv)) {
                double t = SecondsSince(start);
                int n = TestFrameFromLuma(Luma(yuv, player, pw / 4, ph / 4));
                EXPECT_GE(t + 0.001, n * period) << "frame " << n << " handed out early";
                EXPECT_EQ(yuv.y_width, c.fw);
                EXPECT_EQ(yuv.y_height, c.fh);
                EXPECT_EQ(yuv.uv_width, c.uv_width);
                EXPECT_EQ(yuv.uv_height, c.uv_height);
                EXPECT_GE(yuv.y_stride, yuv.y_width);
                EXPECT_GE(yuv.uv_stride, yuv.uv_width);
                ExpectNear(Sample(yuv, player, pw / 4, ph / 4), {TestFrameLuma(n), 128, 128}, 4);
                ExpectNear(Sample(yuv, player, pw * 3 / 4, ph / 2), kTestRight, 8);
                ExpectNear(Sample(yuv, player, pw / 4, ph * 3 / 4), kTestBottomLeft, 8);
                player.yuv_buffer_unlock();
                seen.push_back(n);
            }
            Sleep(0.001);
        }
        std::vector<int> all;
        for (int i = 0; i < frames; i++) all.push_back(i);
        EXPECT_EQ(seen, all);
        // Playback ends when the last frame's time is over, by itself.
        EXPECT_GE(SecondsSince(start), frames * period);
        EXPECT_FALSE(player.yuv_buffer_try_lock(&yuv));
    }
}

// A reader that holds the frame lock for two and a half frame periods keeps
// the decoder from decoding: the frames due meanwhile come out late and are
// dropped, each lowering the post-processing level, and the reader never
// gets a frame whose display time is over.
TEST_F(OggPlayerPlayback, SlowReaderGetsFewerFramesNeverLateOnesAndPostProcessingFallsToZero)
{
    const int frames = 50, fps = 25;
    const double period = 1.0 / fps;
    OggPlayer player(Clip("slow.ogg", Params(frames, fps)), AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    auto* imp = OggPlayerInspect::imp(player);
    EXPECT_GT(imp->postproc_max, 0);
    EXPECT_EQ(imp->postproc_level, imp->postproc_max);

    Clock::time_point start = Clock::now();
    player.play();
    std::vector<int> seen;
    while (player.playing()) {
        double asked = SecondsSince(start);
        YUVBuffer yuv;
        if (player.yuv_buffer_try_lock(&yuv)) {
            int n = TestFrameFromLuma(yuv.y[yuv.y_stride * 12 + 16]);
            // Its display interval [n, n + 1) periods had not ended when the
            // frame was handed out (with a period of slack for scheduling).
            EXPECT_GE((n + 1) * period + period, asked) << "frame " << n << " was late";
            if (!seen.empty()) {
                EXPECT_GT(n, seen.back());
            }
            seen.push_back(n);
            Sleep(2.5 * period);
            player.yuv_buffer_unlock();
        }
        Sleep(0.001);
    }
    EXPECT_LT(seen.size(), (size_t)frames * 2 / 3);
    EXPECT_GT(seen.size(), 4u);
    player.close();   // joined: the decoder's state can be read
    EXPECT_EQ(imp->postproc_level, 0);
}

// The frame lock: a second call without a new frame returns false and holds
// nothing; then the end of the video without any call from the owner.
TEST_F(OggPlayerPlayback, TryLockHandsOutEachFrameOnceAndNothingAfterTheEnd)
{
    const int frames = 4, fps = 5;
    OggPlayer player(Clip("lock.ogg", Params(frames, fps)), AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    auto* imp = OggPlayerInspect::imp(player);
    YUVBuffer yuv;
    EXPECT_FALSE(player.yuv_buffer_try_lock(&yuv));
    player.play();
    player.play();   // a second play() while playing changes nothing

    Clock::time_point start = Clock::now();
    while (!player.yuv_buffer_try_lock(&yuv)) ASSERT_LT(SecondsSince(start), 5.0);
    EXPECT_TRUE(imp->reader_lock.owns_lock());
    int first = TestFrameFromLuma(yuv.y[yuv.y_stride * 12 + 16]);
    player.yuv_buffer_unlock();
    EXPECT_FALSE(imp->reader_lock.owns_lock());
    EXPECT_EQ(first, 0);

    EXPECT_FALSE(player.yuv_buffer_try_lock(&yuv));   // frame 1 is 200 ms away
    EXPECT_FALSE(imp->reader_lock.owns_lock());
    player.yuv_buffer_unlock();                       // harmless without the lock

    // The remaining frames still come, and the video then ends by itself.
    int last = first;
    while (player.playing()) {
        if (player.yuv_buffer_try_lock(&yuv)) {
            last = TestFrameFromLuma(yuv.y[yuv.y_stride * 12 + 16]);
            player.yuv_buffer_unlock();
        }
        Sleep(0.001);
        ASSERT_LT(SecondsSince(start), 10.0);
    }
    EXPECT_EQ(last, frames - 1);
    for (int i = 0; i < 3; i++) {
        EXPECT_FALSE(player.yuv_buffer_try_lock(&yuv));
        EXPECT_FALSE(imp->reader_lock.owns_lock());
    }
    player.play();   // a stream plays once
    EXPECT_FALSE(player.playing());
}

// Copies share one player: it plays on while any handle is left, and the
// last one stops it.
TEST_F(OggPlayerPlayback, CopiedHandleKeepsPlayingAfterTheFirstIsDestroyed)
{
    std::string path = Clip("copy.ogg", Params(20, 25));
    OggPlayer* first = new OggPlayer(path, AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(first->fail());
    first->play();
    OggPlayer copy(*first);
    OggPlayer assigned;
    assigned = copy;   // the default player it held is released
    delete first;
    EXPECT_TRUE(copy.playing());

    int taken = 0;
    Clock::time_point start = Clock::now();
    while (copy.playing() && taken < 5) {
        YUVBuffer yuv;
        if (assigned.yuv_buffer_try_lock(&yuv)) {
            taken++;
            assigned.yuv_buffer_unlock();
        }
        Sleep(0.001);
    }
    EXPECT_EQ(taken, 5);
    assigned = assigned;   // self-assignment keeps the player
    EXPECT_TRUE(assigned.playing());

    // Dropping the last handles stops the decoding thread well before the
    // video's end (0.8 s).
    {
        OggPlayer gone(copy);
        copy = OggPlayer();
        assigned = OggPlayer();
        EXPECT_TRUE(gone.playing());
    }
    EXPECT_LT(SecondsSince(start), 0.8);
}

// close() stops the thread even while the caller still holds the frame lock.
TEST_F(OggPlayerPlayback, CloseStopsPlaybackAndReleasesAHeldLock)
{
    OggPlayer player(Clip("close.ogg", Params(20, 25)), AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    player.play();
    YUVBuffer yuv;
    Clock::time_point start = Clock::now();
    while (!player.yuv_buffer_try_lock(&yuv)) ASSERT_LT(SecondsSince(start), 5.0);
    player.close();
    EXPECT_FALSE(player.playing());
    EXPECT_FALSE(player.yuv_buffer_try_lock(&yuv));
}

// video_read in each layout: where red, green, blue and alpha land, rows
// width() * bytes apart with stride 0, and the BT.601 colours of the clip.
TEST_F(OggPlayerPlayback, VideoReadWritesEveryLayoutWithStrideZero)
{
    struct Case {
        VideoFormat format;
        int red, green, blue, bytes;
    } cases[] = {
        {VF_RGB, 0, 1, 2, 3},
        {VF_BGR, 2, 1, 0, 3},
        {VF_RGBA, 0, 1, 2, 4},
        {VF_BGRA, 2, 1, 0, 4},
    };
    std::string path = Clip("read.ogg", Params(10, 25));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        OggPlayer player(path, AF_S16LSB, 2, 44100, c.format);
        ASSERT_FALSE(player.fail());
        const int w = player.width(), h = player.height();
        const size_t size = (size_t)w * h * c.bytes;
        std::vector<unsigned char> dest(size + 16, 0xAB);
        EXPECT_FALSE(player.video_read((char*)dest.data(), 0));   // not playing
        EXPECT_FALSE(player.video_read(nullptr, 0));
        player.play();
        Clock::time_point start = Clock::now();
        while (!player.video_read((char*)dest.data(), 0)) ASSERT_LT(SecondsSince(start), 5.0);

        auto expect_pixel = [&](int x, int y, ClipYUV colour) {
            const unsigned char* px = &dest[((size_t)y * w + x) * c.bytes];
            int r, g, b;
            ClipYUVToRGB(colour, &r, &g, &b);
            EXPECT_NEAR(px[c.red], r, 12) << x << "," << y;
            EXPECT_NEAR(px[c.green], g, 12) << x << "," << y;
            EXPECT_NEAR(px[c.blue], b, 12) << x << "," << y;
            if (c.bytes == 4) {
                EXPECT_EQ(px[3], 255);
            }
        };
        expect_pixel(w * 3 / 4, h / 2, kTestRight);
        expect_pixel(w / 4, h * 3 / 4, kTestBottomLeft);
        expect_pixel(w - 1, h - 1, kTestRight);
        ClipYUV grey = {TestFrameLuma(0), 128, 128};
        expect_pixel(0, 0, grey);
        for (size_t i = size; i < dest.size(); i++) EXPECT_EQ(dest[i], 0xAB) << "written past the image";
    }
}

// With picture offsets the region copied starts at the offset and is cut at
// the planes' right and bottom edges; what lies beyond stays untouched. The
// chroma of each pixel is the one under it, also for odd offsets.
TEST_F(OggPlayerPlayback, VideoReadWithPictureOffsetsStaysInsideThePlanes)
{
    ClipParams params = Params(5, 25);
    params.frame_width = 96;
    params.frame_height = 64;
    params.picture_width = 81;
    params.picture_height = 41;
    params.picture_x = 7;
    params.picture_y = 5;
    OggPlayer player(Clip("offset.ogg", params), AF_S16LSB, 2, 44100, VF_RGB);
    ASSERT_FALSE(player.fail());
    player.play();
    const int w = 96, h = 64, stride = w * 3 + 5;   // an explicit stride wider than a row
    std::vector<unsigned char> dest((size_t)stride * h, 0xAB);
    Clock::time_point start = Clock::now();
    while (!player.video_read((char*)dest.data(), stride)) ASSERT_LT(SecondsSince(start), 5.0);

    auto at = [&](int x, int y) { return &dest[(size_t)y * stride + x * 3]; };
    auto expect_colour = [&](int x, int y, ClipYUV colour) {
        int r, g, b;
        ClipYUVToRGB(colour, &r, &g, &b);
        EXPECT_NEAR(at(x, y)[0], r, 12) << x << "," << y;
        EXPECT_NEAR(at(x, y)[1], g, 12) << x << "," << y;
        EXPECT_NEAR(at(x, y)[2], b, 12) << x << "," << y;
    };
    expect_colour(81 * 3 / 4, 41 / 2, kTestRight);
    expect_colour(81 / 4, 41 * 3 / 4, kTestBottomLeft);
    expect_colour(10, 5, {TestFrameLuma(0), 128, 128});
    // Written: the (96 - 7) x (64 - 5) pixels inside the planes; the rest is not.
    EXPECT_NE(at(w - 7 - 1, h - 5 - 1)[0], 0xAB);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            if (x >= w - 7 || y >= h - 5) {
                ASSERT_EQ(at(x, y)[0], 0xAB) << x << "," << y;
            }
        }
    }
}

}  // namespace
