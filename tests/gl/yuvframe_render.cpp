// The video frame object and the video scene in a real GL context: plane
// textures made from the first frame, uploads straight from the decoder's
// planes, and the yuv2rgb pass drawing the clip's colours into
// fake_framebuffer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/render/assets.h"
#include "engine/render/framebuffers.h"
#include "engine/render/shaders.h"
#include "engine/scenes/scenes.h"
#include "engine/show/frameloop.h"
#include "engine/video/yuvframe.h"
#include "tests/support/glcontext.h"
#include "tests/support/theora_frames.h"
#include "tools/lib/theora_clip.h"

extern int video_started;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int Count(const std::string& text, const std::string& line)
{
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) n++;
    return n;
}

struct YUVFrameTest : ::testing::Test {
    static fs::path dir;

    static void SetUpTestSuite()
    {
        ASSERT_TRUE(CreateTestGLContext(640, 360));
        reshape(640, 360);   // the render targets, 640 x 360
        shaders[yuv2rgb] = LoadShader("data/shaders/yuv2rgb");
        char tmpl[] = "/tmp/vornak-yuvframe-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    static std::string Clip(const char* name, const ClipParams& params)
    {
        std::string path = (dir / name).string();
        ClipResult r = WriteTheoraClip(path, params);
        EXPECT_TRUE(r.ok) << r.error;
        return path;
    }

    // Clears fake_framebuffer to opaque blue, which no clip contains.
    static void ClearTarget()
    {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
    }

    static void ExpectColour(int x, int y, ClipYUV colour, int tolerance)
    {
        TestPixel p = ReadTestPixel(x, y);
        int r, g, b;
        ClipYUVToRGB(colour, &r, &g, &b);
        EXPECT_NEAR(p.r, r, tolerance) << "at " << x << "," << y;
        EXPECT_NEAR(p.g, g, tolerance) << "at " << x << "," << y;
        EXPECT_NEAR(p.b, b, tolerance) << "at " << x << "," << y;
    }

    // The frame number shown by the grey marker at window pixel (x, y).
    static int MarkerFrame(int x, int y)
    {
        TestPixel p = ReadTestPixel(x, y);
        return TestFrameFromLuma((int)std::lround(p.g / 1.164 + 16.0));
    }

    static GLint TextureSize(int unit, GLenum which)
    {
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint v = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, which, &v);
        return v;
    }
};
fs::path YUVFrameTest::dir;

TEST_F(YUVFrameTest, NothingIsDrawnOrCreatedBeforeTheFirstFrame)
{
    ClipParams params;
    params.frames = 3;
    OggPlayer player(Clip("before.ogg", params), AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    testing::internal::CaptureStdout();
    {
        YUVFrame frame(player);
        ClearTarget();
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, 0);
        frame.render();
        frame.render();
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, 0);
        TestPixel p = ReadTestPixel(320, 180);
        EXPECT_EQ(p.b, 255);
        EXPECT_EQ(p.r, 0);
    }
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "yuvframe: ogg reports: 64x48\n");
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

// For each chroma layout, and a padded picture with odd offsets: textures
// sized from the first frame's planes, made once, and the clip's colours
// where the picture puts them.
TEST_F(YUVFrameTest, FirstFrameMakesPlaneTexturesAndDrawsTheClipsColours)
{
    struct Case {
        const char* name;
        ClipChroma chroma;
        int fw, fh, pw, ph, px, py;
        int uv_width, uv_height;
    } cases[] = {
        {"r420.ogg", CLIP_420, 128, 96, 0, 0, 0, 0, 64, 48},
        {"r422.ogg", CLIP_422, 64, 48, 0, 0, 0, 0, 32, 48},
        {"r444.ogg", CLIP_444, 64, 48, 0, 0, 0, 0, 64, 48},
        {"rodd.ogg", CLIP_420, 96, 64, 81, 41, 7, 5, 48, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipParams params;
        params.frames = 3;
        params.chroma = c.chroma;
        params.frame_width = c.fw;
        params.frame_height = c.fh;
        params.picture_width = c.pw;
        params.picture_height = c.ph;
        params.picture_x = c.px;
        params.picture_y = c.py;
        OggPlayer player(Clip(c.name, params), AF_S16LSB, 2, 44100, VF_BGRA);
        ASSERT_FALSE(player.fail());
        YUVFrame frame(player);
        testing::internal::CaptureStdout();
        frame.play();
        // Render as a scene would until the first picture is drawn, then on.
        Clock::time_point start = Clock::now();
        TestPixel p{};
        do {
            ClearTarget();
            frame.render();
            p = ReadTestPixel(320, 180);
            ASSERT_LT(SecondsSince(start), 5.0);
        } while (p.b == 255 && p.r == 0 && p.g == 0);
        for (int i = 0; i < 5; i++) frame.render();
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(Count(log, "render(): ogg.play()\n"), 1);
        EXPECT_EQ(Count(log, "render(): ogg.play() done\n"), 1);
        EXPECT_EQ(Count(log, "update(): gen texture\n"), 1);
        EXPECT_EQ(Count(log, "update(): gen texture done\n"), 1);

        EXPECT_EQ(TextureSize(0, GL_TEXTURE_WIDTH), c.fw);
        EXPECT_EQ(TextureSize(0, GL_TEXTURE_HEIGHT), c.fh);
        EXPECT_EQ(TextureSize(1, GL_TEXTURE_WIDTH), c.uv_width);
        EXPECT_EQ(TextureSize(1, GL_TEXTURE_HEIGHT), c.uv_height);
        EXPECT_EQ(TextureSize(2, GL_TEXTURE_WIDTH), c.uv_width);
        EXPECT_EQ(TextureSize(2, GL_TEXTURE_HEIGHT), c.uv_height);

        // The picture starts at the texture's top left; the texture fills
        // the 640 x 360 target, first row at the top.
        int pw = c.pw ? c.pw : c.fw, ph = c.ph ? c.ph : c.fh;
        auto window_x = [&](int x) { return (int)((x + 0.5) * 640.0 / c.fw); };
        auto window_y = [&](int y) { return 359 - (int)((y + 0.5) * 360.0 / c.fh); };
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
        ExpectColour(window_x(pw * 3 / 4), window_y(ph / 2), kTestRight, 14);
        ExpectColour(window_x(pw / 4), window_y(ph * 3 / 4), kTestBottomLeft, 14);
        int n = MarkerFrame(window_x(pw / 4), window_y(ph / 4));
        EXPECT_GE(n, 0);
        EXPECT_LT(n, 3);
        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    }
}

// After the last frame render keeps drawing it, every call, without a new
// upload.
TEST_F(YUVFrameTest, AfterTheEndTheLastFrameStaysOnScreen)
{
    ClipParams params;
    params.frames = 4;
    params.fps_numerator = 10;
    OggPlayer player(Clip("end.ogg", params), AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    testing::internal::CaptureStdout();
    YUVFrame frame(player);
    frame.play();
    // Drawn into fake_framebuffer only, as in the show: Mesa's software
    // renderer may keep gl_FragCoord flipped for a program that drew into the
    // window before.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
    Clock::time_point start = Clock::now();
    int shown = -1;
    while (player.playing()) {
        frame.render();
        if (ReadTestPixel(480, 180).r) shown = MarkerFrame(160, 270);
        ASSERT_LT(SecondsSince(start), 10.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GE(shown, 1);   // the picture moved on while playing
    for (int i = 0; i < 2; i++) {
        ClearTarget();
        frame.render();
        EXPECT_EQ(MarkerFrame(160, 270), shown);
        ExpectColour(480, 180, kTestRight, 14);
    }

    // Nothing is uploaded any more: a texel changed in the luma texture
    // behind the frame object's back survives further renders.
    glActiveTexture(GL_TEXTURE0);
    GLint y_tex = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &y_tex);
    ASSERT_NE(y_tex, 0);
    std::vector<unsigned char> luma(TextureSize(0, GL_TEXTURE_WIDTH) * TextureSize(0, GL_TEXTURE_HEIGHT));
    auto read_luma = [&] {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, (GLuint)y_tex);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, luma.data());
        return luma[0];
    };
    const unsigned char mark = read_luma() ^ 0x80;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_LUMINANCE, GL_UNSIGNED_BYTE, &mark);
    for (int i = 0; i < 3; i++) frame.render();
    EXPECT_EQ(read_luma(), mark) << "the last frame was uploaded again";
}

// Scene 3 starts the video once, clears fake_framebuffer and draws the
// picture there.
TEST_F(YUVFrameTest, VideoSceneStartsPlaybackOnceAndDrawsIntoFakeFramebuffer)
{
    ClipParams params;
    params.frames = 10;
    OggPlayer player(Clip("scene.ogg", params), AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    testing::internal::CaptureStdout();
    YUVFrame frame(player);
    myVideoFrame = &frame;
    video_started = 0;

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glClearColor(0, 0, 0, 0);
    VedodeScene();
    EXPECT_TRUE(player.playing());
    EXPECT_EQ(video_started, 1);
    Clock::time_point start = Clock::now();
    for (;;) {
        VedodeScene();
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        ASSERT_EQ((GLuint)bound, fake_framebuffer);
        TestPixel p = ReadTestPixel(480, 180);
        if (p.r || p.g || p.b) break;   // until then: the cleared target
        EXPECT_EQ(p.a, 0);
        ASSERT_LT(SecondsSince(start), 5.0);
    }
    ExpectColour(480, 180, kTestRight, 14);
    ExpectColour(160, 90, kTestBottomLeft, 14);
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(log, "render(): ogg.play()\n"), 1);
    EXPECT_EQ(Count(log, "update(): gen texture\n"), 1);
    myVideoFrame = nullptr;
}

std::atomic<double> held{0.0};
double HeldClock()
{
    return held.load();
}

// The planes in the three textures bound on units 0, 1 and 2, read back.
DecodedFrame ReadPlanes()
{
    DecodedFrame planes;
    std::vector<unsigned char>* out[] = {&planes.y, &planes.u, &planes.v};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int unit = 0; unit < 3; unit++) {
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint w = 0, h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
        out[unit]->resize((size_t)w * h);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, out[unit]->data());
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return planes;
}

void ExpectPlanes(const DecodedFrame& got, const DecodedFrame& want, const char* what)
{
    EXPECT_TRUE(got.y == want.y) << what << ": luma";
    EXPECT_TRUE(got.u == want.u) << what << ": Cb";
    EXPECT_TRUE(got.v == want.v) << what << ": Cr";
}

// After rewind the old picture is gone: its textures are deleted and render
// draws nothing until the first frame of the next play, which is frame 0.
// Then seek: the next render uploads the frame due at the time asked for,
// byte for byte as a straight decode shows it, and draws it.
TEST_F(YUVFrameTest, RewindDrawsNothingUntilTheFirstFrameAndSeekDrawsTheDueFrame)
{
    ClipParams params;
    params.frames = 40;
    params.keyframe_interval = 8;
    std::string path = Clip("seek.ogg", params);
    std::vector<DecodedFrame> straight = DecodeTheoraFrames(path);
    ASSERT_EQ(straight.size(), 40u);
    OggPlayer::use_clock(HeldClock);
    OggPlayer player(path, AF_S16LSB, 2, 44100, VF_BGRA);
    ASSERT_FALSE(player.fail());
    // The frame object's log is collected call by call, so that the
    // expectations' own messages are not captured with it.
    std::string log;
    auto logged = [&log](auto call) {
        testing::internal::CaptureStdout();
        call();
        log += testing::internal::GetCapturedStdout();
    };
    {
        YUVFrame* made = nullptr;
        logged([&] { made = new YUVFrame(player); });
        std::unique_ptr<YUVFrame> frame(made);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fake_framebuffer);
        held = 5.0;
        frame->seek(29.5 / 25);
        logged([&] { frame->render(); });
        ExpectPlanes(ReadPlanes(), straight[29], "seek to frame 29");
        ExpectColour(480, 180, kTestRight, 14);
        glActiveTexture(GL_TEXTURE0);
        GLint old_texture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &old_texture);

        frame->rewind();
        EXPECT_FALSE(player.playing());
        EXPECT_FALSE(glIsTexture((GLuint)old_texture));
        for (int i = 0; i < 2; i++) {
            ClearTarget();
            frame->render();
            TestPixel p = ReadTestPixel(320, 180);
            EXPECT_EQ(p.b, 255) << "a picture was drawn after rewind";
            EXPECT_EQ(p.r, 0);
        }
        held = 9.0;
        logged([&] { frame->play(); });
        ClearTarget();
        logged([&] { frame->render(); });
        ExpectPlanes(ReadPlanes(), straight[0], "the first frame after rewind");
        ExpectColour(480, 180, kTestRight, 14);

        frame->seek(12.25 / 25);   // backward, from inside the group of frame 8
        held = 10.0;
        frame->seek(17.5 / 25);
        logged([&] { frame->render(); });
        ExpectPlanes(ReadPlanes(), straight[17], "seek to frame 17");
    }
    EXPECT_EQ(Count(log, "update(): gen texture\n"), 2);   // after the first seek, and after rewind
    OggPlayer::use_clock(nullptr);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

}  // namespace
