// The player on a held clock, as offline rendering drives it: the reader
// gets exactly the picture due at the held time, every picture once, none
// early, none dropped, however far ahead or behind the decoder happens to be.
// test-labels: tsan
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "oggplayer/oggplayer.h"
#include "oggplayer/oggplayer_imp.h"
#include "tools/lib/theora_clip.h"

namespace {

std::atomic<double> held{0.0};
double HeldClock()
{
    return held.load();
}

TEST(OggPlayerHeldClock, EachReadGivesThePictureDueAtTheHeldTime)
{
    char pattern[] = "/tmp/vornak-heldclock-XXXXXX";
    std::filesystem::path dir = mkdtemp(pattern);
    std::string path = (dir / "clip.ogg").string();
    ClipParams params;   // 64 x 48 at 25 fps
    params.frames = 50;
    ClipResult clip = WriteTheoraClip(path, params);
    ASSERT_TRUE(clip.ok) << clip.error;

    OggPlayer::use_clock(HeldClock);
    held = 100.0;   // any origin: video time 0 is the clock at play()
    {
        OggPlayer player(path, AF_S16LSB, 2, 44100, VF_BGRA);
        ASSERT_FALSE(player.fail());
        player.play();

        // A 60 fps reader over the clip's two seconds. Times stay 1.3 ms clear
        // of the picture boundaries (every 40 ms), so each due picture is plain.
        std::set<int> seen;
        int last = -1;
        for (int k = 0; k < 120; k++) {
            double t = k == 0 ? 0.0 : k / 60.0 + 0.0013;
            held = 100.0 + t;
            // Odd frames give the decoder time to run ahead; even ones read
            // at once, while it is still behind.
            if (k % 2) std::this_thread::sleep_for(std::chrono::milliseconds(3));
            int due = (int)(t * 25.0);
            YUVBuffer b;
            bool got = player.yuv_buffer_try_lock(&b);
            if (due == last) {
                EXPECT_FALSE(got) << "a picture twice at frame " << k;
                continue;
            }
            ASSERT_TRUE(got) << "no picture at frame " << k << ", due " << due;
            int luma = b.y[(b.y_height / 4) * b.y_stride + b.y_width / 4];   // inside the marker
            EXPECT_EQ(TestFrameFromLuma(luma), due % 50) << "at frame " << k;
            player.yuv_buffer_unlock();
            seen.insert(due);
            last = due;
        }
        EXPECT_EQ(seen.size(), 50u) << "pictures were skipped";

        // No picture was late, so the decoder never shed work.
        auto* imp = OggPlayerInspect::imp(player);
        EXPECT_EQ(imp->postproc_level, imp->postproc_max);

        // Past the last picture the video ends by itself.
        held = 100.0 + 2.1;
        YUVBuffer b;
        EXPECT_FALSE(player.yuv_buffer_try_lock(&b));
        EXPECT_FALSE(player.playing());
    }
    OggPlayer::use_clock(nullptr);
    std::filesystem::remove_all(dir);
}

}  // namespace
