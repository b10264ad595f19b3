// Opening Ogg files: what fails, the geometry the headers give, and opening
// again on a player that was already opened.
// test-labels: tsan
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <ogg/ogg.h>

#include "oggplayer/oggplayer.h"
#include "oggplayer/oggplayer_imp.h"
#include "tools/lib/theora_clip.h"

namespace fs = std::filesystem;

namespace {

struct OggPlayerOpen : ::testing::Test {
    static fs::path dir;
    static ClipResult plain;   // 64 x 48 4:2:0, Theora only
    static ClipResult muxed;   // the same with a Vorbis stream, whose pages come first

    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/vornak-oggopen-XXXXXX";
        dir = mkdtemp(tmpl);
        ClipParams params;
        params.frames = 5;
        plain = WriteTheoraClip(path("plain.ogg"), params);
        params.vorbis = true;
        muxed = WriteTheoraClip(path("muxed.ogg"), params);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    static std::string path(const char* name) { return (dir / name).string(); }
};
fs::path OggPlayerOpen::dir;
ClipResult OggPlayerOpen::plain;
ClipResult OggPlayerOpen::muxed;

TEST_F(OggPlayerOpen, FilesThatAreNotPlayableTheoraFail)
{
    ASSERT_TRUE(plain.ok) << plain.error;
    ASSERT_TRUE(muxed.ok) << muxed.error;
    std::ofstream(path("text.ogg")) << "This is not an Ogg file at all, just some words.\n";
    std::ofstream(path("empty.ogg")).close();
    ASSERT_TRUE(CopyOggWithoutStream(path("muxed.ogg"), path("vorbis-only.ogg"), kClipVideoSerial));
    // Cut inside the setup header, the last header page.
    fs::copy_file(path("plain.ogg"), path("cut.ogg"));
    fs::resize_file(path("cut.ogg"), plain.header_bytes - 100);
    // Cut in the middle of the first page, before the Theora stream is known.
    fs::copy_file(path("plain.ogg"), path("cut-early.ogg"));
    fs::resize_file(path("cut-early.ogg"), 30);

    for (const char* name : {"missing.ogg", "text.ogg", "empty.ogg", "vorbis-only.ogg", "cut.ogg", "cut-early.ogg"}) {
        SCOPED_TRACE(name);
        OggPlayer player(path(name), AF_S16LSB, 2, 44100, VF_BGRA);
        EXPECT_TRUE(player.fail());
        EXPECT_EQ(player.width(), 0);
        player.play();   // nothing to play: no thread, not playing
        EXPECT_FALSE(player.playing());
        YUVBuffer yuv;
        EXPECT_FALSE(player.yuv_buffer_try_lock(&yuv));
        char pixel[4];
        EXPECT_FALSE(player.video_read(pixel, 0));
    }
}

TEST_F(OggPlayerOpen, HeadersGiveTheCodedSizeAndPictureOffset)
{
    struct Case {
        const char* name;
        int frame_width, frame_height, picture_width, picture_height, x, y;
    } cases[] = {
        {"whole.ogg", 64, 48, 0, 0, 0, 0},
        {"odd.ogg", 96, 64, 81, 41, 7, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipParams params;
        params.frame_width = c.frame_width;
        params.frame_height = c.frame_height;
        params.picture_width = c.picture_width;
        params.picture_height = c.picture_height;
        params.picture_x = c.x;
        params.picture_y = c.y;
        params.frames = 2;
        ClipResult clip = WriteTheoraClip(path(c.name), params);
        ASSERT_TRUE(clip.ok) << clip.error;
        OggPlayer player(path(c.name), AF_S16LSB, 2, 44100, VF_RGB);
        ASSERT_FALSE(player.fail());
        EXPECT_FALSE(player.playing());
        EXPECT_EQ(player.width(), c.frame_width);
        EXPECT_EQ(player.height(), c.frame_height);
        EXPECT_EQ(player.offset_x(), c.x);
        EXPECT_EQ(player.offset_y(), c.y);
        EXPECT_EQ(player.audio_read(4096), 0);
    }
}

TEST_F(OggPlayerOpen, TheVorbisStreamBeforeTheVideoIsIgnored)
{
    OggPlayer player(path("muxed.ogg"), AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    EXPECT_EQ(player.width(), 64);
    EXPECT_EQ(player.audio_read(4096), 0);
}

TEST_F(OggPlayerOpen, OpeningAgainReplacesTheStreamAndItsResult)
{
    OggPlayer player(path("plain.ogg"), AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    player.play();
    EXPECT_TRUE(player.playing());

    // The running stream stops; fail() describes the file opened last.
    player.open(path("missing.ogg"), AF_S16LSB, 2, 44100, VF_BGRA);
    EXPECT_TRUE(player.fail());
    EXPECT_FALSE(player.playing());
    player.open(path("plain.ogg"), AF_S16LSB, 2, 44100, VF_BGRA);
    EXPECT_FALSE(player.fail());
    EXPECT_EQ(player.width(), 64);

    // A default-made handle opens later just the same.
    OggPlayer later;
    EXPECT_FALSE(later.fail());
    EXPECT_FALSE(later.playing());
    later.open(path("plain.ogg"), AF_S16LSB, 2, 44100, VF_BGRA);
    EXPECT_FALSE(later.fail());
    later.play();
    EXPECT_TRUE(later.playing());
}

// A failed open leaves nothing of the file opened before: no size, no
// picture offsets, no pixel layout; whether the new file is missing or fails
// in its headers.
TEST_F(OggPlayerOpen, AFailedOpenAfterASuccessfulOneReportsNothingOpened)
{
    ClipParams params;
    params.frame_width = 96;
    params.frame_height = 64;
    params.picture_width = 81;
    params.picture_height = 41;
    params.picture_x = 7;
    params.picture_y = 5;
    params.frames = 2;
    ClipResult clip = WriteTheoraClip(path("reopen-good.ogg"), params);
    ASSERT_TRUE(clip.ok) << clip.error;
    fs::copy_file(path("reopen-good.ogg"), path("reopen-cut.ogg"));
    fs::resize_file(path("reopen-cut.ogg"), clip.header_bytes - 100);

    for (const char* bad : {"reopen-missing.ogg", "reopen-cut.ogg"}) {
        SCOPED_TRACE(bad);
        OggPlayer player(path("reopen-good.ogg"), AF_S16LSB, 2, 44100, VF_RGBA);
        ASSERT_FALSE(player.fail());
        ASSERT_EQ(player.width(), 96);
        ASSERT_EQ(OggPlayerInspect::imp(player)->pixel_format.bytes, 4);

        player.open(path(bad), AF_S16LSB, 2, 44100, VF_RGBA);
        EXPECT_TRUE(player.fail());
        EXPECT_EQ(player.width(), 0);
        EXPECT_EQ(player.height(), 0);
        EXPECT_EQ(player.offset_x(), 0);
        EXPECT_EQ(player.offset_y(), 0);
        EXPECT_EQ(OggPlayerInspect::imp(player)->pixel_format.bytes, 0);
    }
}

// Copies an Ogg file with the coded frame size in its Theora identification
// header replaced (in macroblocks of 16 pixels), the page checksum made anew.
bool CopyWithFrameSize(const std::string& from, const std::string& to, int mb_width, int mb_height)
{
    std::ifstream in(from, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, (long)bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, (long)bytes.size());
    std::ofstream out(to, std::ios::binary);
    bool patched = false;
    ogg_page page;
    while (ogg_sync_pageout(&sync, &page) > 0) {
        if (page.body_len > 14 && std::string((char*)page.body, 7) == "\x80theora") {
            page.body[10] = (unsigned char)(mb_width >> 8);
            page.body[11] = (unsigned char)mb_width;
            page.body[12] = (unsigned char)(mb_height >> 8);
            page.body[13] = (unsigned char)mb_height;
            ogg_page_checksum_set(&page);
            patched = true;
        }
        out.write((char*)page.header, page.header_len);
        out.write((char*)page.body, page.body_len);
    }
    ogg_sync_clear(&sync);
    return patched && out.good();
}

// A few bytes of header can declare a coded frame of up to 1048560 pixels a
// side, for which the decoder would allocate up to a hundred gigabytes and
// spend seconds on every frame. Frames wider or taller than 4096 pixels are
// refused at open; up to that they play.
TEST_F(OggPlayerOpen, FramesLargerThan4096PixelsASideAreRefused)
{
    ASSERT_TRUE(plain.ok) << plain.error;
    struct Case {
        const char* name;
        int mb_width, mb_height;   // macroblocks of 16 x 16 pixels
        bool opens;
    } cases[] = {
        {"largest.ogg", 65535, 65535, false},
        {"too-wide.ogg", 257, 3, false},   // the 64 x 48 picture must still fit
        {"too-tall.ogg", 4, 257, false},
        {"widest.ogg", 256, 3, true},
        {"tallest.ogg", 4, 256, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CopyWithFrameSize(path("plain.ogg"), path(c.name), c.mb_width, c.mb_height));
        OggPlayer player(path(c.name), AF_S16LSB, 2, 44100, VF_BGRA);
        EXPECT_EQ(player.fail(), !c.opens);
        EXPECT_EQ(player.width(), c.opens ? c.mb_width * 16 : 0);
        EXPECT_EQ(player.height(), c.opens ? c.mb_height * 16 : 0);
    }
}

}  // namespace
