// vornak-capture's output, read back with FFmpeg's libraries: the same range
// captured twice gives the same frames; a picture does not depend on how far
// the capture goes; the MP4 holds H.264 and AAC of the expected size, frame
// count and duration; its sound is the soundtrack's, in line with the frames.
//
// The ranges are short so the test stays quick: 2 s from the start of the
// video scene (the video's decoding thread is where a capture would most
// easily depend on machine speed: pictures have to wait for it), and about
// 1 s from music time 0 for pictures of captures that start at 0. A capture
// of the whole show draws the same frames up to any moment as one that ends
// there; two captures of the same start and different ends show that
// without rendering all 322 s in every test run.
#include <gtest/gtest.h>
#include <mpg123.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include "tests/fixtures/capture_run.h"

namespace {

namespace fs = std::filesystem;

const int RATE = 44100;
const int FPS = 60;

// A capture that must succeed.
ChildProcess RunGoodCapture(const std::vector<std::string>& args)
{
    ChildProcess child = RunCapture(args);
    EXPECT_EQ(child.status, 0) << child.err;
    return child;
}

// What an MP4 file holds, as FFmpeg's libraries read it.
struct Mp4Contents {
    std::string video_codec, audio_codec;
    int width = 0, height = 0;
    double video_seconds = 0, audio_seconds = 0;   // the streams' durations in the file
    double video_start = -1, audio_start = -1;     // and where they start
    std::vector<uint64_t> frame_hashes;            // one per decoded picture
    std::vector<float> sound;                      // decoded, left and right averaged
    int sample_rate = 0;
};

uint64_t Fnv(uint64_t hash, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; i++) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

uint64_t HashPicture(const AVFrame* f)
{
    uint64_t hash = 14695981039346656037ull;
    for (int plane = 0; plane < 3; plane++) {
        int w = plane ? (f->width + 1) / 2 : f->width, h = plane ? (f->height + 1) / 2 : f->height;
        for (int y = 0; y < h; y++) hash = Fnv(hash, f->data[plane] + (size_t)y * f->linesize[plane], (size_t)w);
    }
    return hash;
}

void Decode(AVCodecContext* codec, const AVPacket* packet, AVFrame* frame, Mp4Contents* out)
{
    if (avcodec_send_packet(codec, packet) < 0) return;
    while (avcodec_receive_frame(codec, frame) == 0) {
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
            out->frame_hashes.push_back(HashPicture(frame));
        } else {
            const float* left = (const float*)frame->data[0];
            const float* right = (const float*)frame->data[1];
            for (int i = 0; i < frame->nb_samples; i++) out->sound.push_back(0.5f * (left[i] + right[i]));
        }
    }
}

Mp4Contents ReadMp4(const std::string& path)
{
    Mp4Contents out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "FFmpeg cannot open " << path;
        return out;
    }
    avformat_find_stream_info(format, nullptr);
    AVCodecContext* codecs[16] = {nullptr};
    for (unsigned i = 0; i < format->nb_streams && i < 16; i++) {
        AVStream* stream = format->streams[i];
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        double seconds = (double)stream->duration * av_q2d(stream->time_base);
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            out.video_codec = avcodec_get_name(stream->codecpar->codec_id);
            out.width = stream->codecpar->width;
            out.height = stream->codecpar->height;
            out.video_seconds = seconds;
            out.video_start = (double)stream->start_time * av_q2d(stream->time_base);
        } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            out.audio_codec = avcodec_get_name(stream->codecpar->codec_id);
            out.sample_rate = stream->codecpar->sample_rate;
            out.audio_seconds = seconds;
            out.audio_start = (double)stream->start_time * av_q2d(stream->time_base);
        }
        codecs[i] = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codecs[i], stream->codecpar);
        avcodec_open2(codecs[i], decoder, nullptr);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index < 16 && codecs[packet->stream_index])
            Decode(codecs[packet->stream_index], packet, frame, &out);
        av_packet_unref(packet);
    }
    for (unsigned i = 0; i < format->nb_streams && i < 16; i++) {
        Decode(codecs[i], nullptr, frame, &out);
        avcodec_free_context(&codecs[i]);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&format);
    return out;
}

// The soundtrack decoded independently of the audio layer, left and right
// averaged, from sample frame first on.
std::vector<float> Soundtrack(long first, long count)
{
    mpg123_init();
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_format_none(mh);
    mpg123_format(mh, RATE, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    EXPECT_EQ(mpg123_open(mh, VORNAK_SOURCE_DIR "/data/music/velorinta.mp3"), MPG123_OK);
    mpg123_scan(mh);
    mpg123_seek(mh, first, SEEK_SET);
    std::vector<int16_t> pcm((size_t)count * 2);
    size_t filled = 0;
    while (filled < pcm.size() * 2) {
        size_t done = 0;
        int rc = mpg123_read(mh, (unsigned char*)pcm.data() + filled, pcm.size() * 2 - filled, &done);
        filled += done;
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
    }
    EXPECT_EQ(filled, pcm.size() * 2) << "the soundtrack ended early";
    mpg123_delete(mh);
    std::vector<float> mono((size_t)count);
    for (long i = 0; i < count; i++) mono[(size_t)i] = (pcm[(size_t)i * 2] + pcm[(size_t)i * 2 + 1]) / 65536.0f;
    return mono;
}

// The lag (in samples, within +-max_lag) at which b best matches a, and the
// normalised correlation there.
void BestLag(const std::vector<float>& a, const std::vector<float>& b, int max_lag, int* lag, double* correlation)
{
    *correlation = -2.0;
    size_t n = std::min(a.size(), b.size());
    for (int d = -max_lag; d <= max_lag; d++) {
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = (size_t)max_lag; i + (size_t)max_lag < n; i++) {
            double x = a[i], y = b[(size_t)((long)i + d)];
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
        double c = ab / std::sqrt(aa * bb + 1e-30);
        if (c > *correlation) *correlation = c, *lag = d;
    }
}

TEST(CaptureOutput, VideoSceneTwiceGivesTheSameFramesAndAnMp4InLineWithTheSoundtrack)
{
    // The first two seconds of the video scene (148.8 s).
    std::string first = CaptureTempDir() + "/video-1.mp4", second = CaptureTempDir() + "/video-2.mp4";
    ChildProcess one = RunGoodCapture({"--from", "148.8", "--to", "150.8", "--output", first});
    RunGoodCapture({"--from", "148.8", "--to", "150.8", "--output", second});
    EXPECT_NE(one.err.find("the range starts at 148.800 s; 0 frames before it drawn first"), std::string::npos)
        << one.err;
    EXPECT_NE(one.out.find("render(): ogg.play()"), std::string::npos) << "the video did not start";
    EXPECT_NE(one.out.find("update(): gen texture done"), std::string::npos) << "no video picture arrived";

    Mp4Contents a = ReadMp4(first), b = ReadMp4(second);
    EXPECT_EQ(a.video_codec, "h264");
    EXPECT_EQ(a.audio_codec, "aac");
    EXPECT_EQ(a.width, 640);
    EXPECT_EQ(a.height, 360);
    EXPECT_EQ(a.sample_rate, RATE);
    ASSERT_EQ(a.frame_hashes.size(), 120u);
    EXPECT_NEAR(a.video_seconds, 2.0, 1e-6);
    EXPECT_NEAR(a.audio_seconds, a.video_seconds, 1.0 / FPS);
    // Decoders give whole AAC blocks of 1024 samples: the last one runs past
    // the end of the stream, but never short of it.
    EXPECT_GE((double)a.sound.size() / RATE, a.video_seconds);
    EXPECT_LT((double)a.sound.size() / RATE, a.video_seconds + 1024.0 / RATE);

    // Frame for frame the same, and not all alike (the video moves).
    EXPECT_EQ(a.frame_hashes, b.frame_hashes);
    EXPECT_NE(a.frame_hashes.front(), a.frame_hashes.back());

    // The sound is the soundtrack from 148.8 s on, not shifted: the best
    // match within +-50 ms lies at lag 0.
    std::vector<float> reference = Soundtrack(148800L * RATE / 1000, 2 * RATE);
    int lag = 9999;
    double correlation = 0;
    BestLag(reference, a.sound, RATE / 20, &lag, &correlation);
    printf("sound against the soundtrack: best lag %d samples, correlation %.4f; streams start at %.6f s "
           "(video) and %.6f s (sound)\n", lag, correlation, a.video_start, a.audio_start);
    EXPECT_EQ(lag, 0);
    EXPECT_EQ(a.video_start, 0.0);
    EXPECT_EQ(a.audio_start, 0.0);
    EXPECT_GT(correlation, 0.95);
}

std::vector<uint8_t> LoadPng(const std::string& path, int* width, int* height)
{
    int channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), width, height, &channels, 3);
    if (!pixels) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::vector<uint8_t> copy(pixels, pixels + (size_t)*width * *height * 3);
    stbi_image_free(pixels);
    return copy;
}

TEST(CaptureOutput, PictureAtAMomentIsTheSameWhateverTheCaptureCovers)
{
    // Every frame of 0-1.1 s as PNG, and one picture at 1.0 s of a shorter
    // capture without video: the same frame.
    std::string frames = CaptureTempDir() + "/frames", pictures = CaptureTempDir() + "/pictures";
    RunGoodCapture({"--to", "1.1", "--no-video", "--frames-dir", frames});
    RunGoodCapture({"--to", "1.05", "--no-video", "--png-at", "1.0", "--png-dir", pictures});

    EXPECT_TRUE(fs::exists(frames + "/frame-000000.png"));
    EXPECT_TRUE(fs::exists(frames + "/frame-000065.png"));
    EXPECT_FALSE(fs::exists(frames + "/frame-000066.png"));
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    std::vector<uint8_t> whole = LoadPng(frames + "/frame-000060.png", &w1, &h1);
    std::vector<uint8_t> single = LoadPng(pictures + "/at-001.000.png", &w2, &h2);
    EXPECT_EQ(w1, 640);
    EXPECT_EQ(h1, 360);
    EXPECT_EQ(w2, w1);
    EXPECT_EQ(h2, h1);
    EXPECT_TRUE(whole == single) << "the picture at 1.0 s differs between the two captures";
    std::vector<uint8_t> next = LoadPng(frames + "/frame-000061.png", &w1, &h1);
    EXPECT_FALSE(next == single) << "neighbouring frames are alike: the comparison shows nothing";
}

}  // namespace
