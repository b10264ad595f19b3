// How well the sound of a vornak-capture MP4 lines up with its pictures.
// Picture k of the file shows music time from + k / fps by construction
// (the virtual clock), so the sound is in line when the file's sample at
// time t is the soundtrack's sample at from + t. This reads the file with
// FFmpeg's libraries, decodes the soundtrack independently with libmpg123,
// and finds, in 1-second windows every 20 s, the lag at which the file's
// sound best matches the soundtrack (+-10 ms searched, over half a frame at
// 60 fps either way). It prints each
// window's lag and correlation, the largest lag, where the two streams start
// and how long each lasts.
//
// Run from the repository root: build/bench/bench_capture_sync [out/show.mp4 [from-seconds]]
#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

const int RATE = 44100;

struct FileSound {
    std::vector<float> sound;   // left and right averaged
    double video_start = 0, audio_start = 0, video_seconds = 0, audio_seconds = 0;
    long frames = 0;
};

bool ReadFile(const char* path, FileSound* out)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path, nullptr, nullptr) < 0) return false;
    avformat_find_stream_info(format, nullptr);
    int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (audio < 0 || video < 0) return false;
    AVStream* a = format->streams[audio];
    AVStream* v = format->streams[video];
    out->audio_start = (double)a->start_time * av_q2d(a->time_base);
    out->video_start = (double)v->start_time * av_q2d(v->time_base);
    out->audio_seconds = (double)a->duration * av_q2d(a->time_base);
    out->video_seconds = (double)v->duration * av_q2d(v->time_base);
    out->frames = (long)v->nb_frames;
    const AVCodec* decoder = avcodec_find_decoder(a->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, a->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            const float* l = (const float*)frame->data[0];
            const float* r = (const float*)frame->data[1];
            for (int i = 0; i < frame->nb_samples; i++) out->sound.push_back(0.5f * (l[i] + r[i]));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == audio && avcodec_send_packet(codec, packet) >= 0) drain();
        av_packet_unref(packet);
    }
    avcodec_send_packet(codec, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return true;
}

std::vector<float> Soundtrack()
{
    mpg123_init();
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    mpg123_format_none(mh);
    mpg123_format(mh, RATE, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    std::vector<float> mono;
    if (mpg123_open(mh, "data/music/velorinta.mp3") != MPG123_OK) return mono;
    std::vector<int16_t> pcm(8192);
    while (true) {
        size_t done = 0;
        int rc = mpg123_read(mh, (unsigned char*)pcm.data(), pcm.size() * 2, &done);
        for (size_t i = 0; i + 1 < done / 2; i += 2) mono.push_back((pcm[i] + pcm[i + 1]) / 65536.0f);
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
    }
    mpg123_delete(mh);
    return mono;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "out/show.mp4";
    double from = argc > 2 ? atof(argv[2]) : 0.0;
    FileSound file;
    if (!ReadFile(path, &file)) {
        fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    std::vector<float> track = Soundtrack();
    printf("%s: %ld pictures, video %.6f s from %.6f s, sound %.6f s from %.6f s (decoded %.6f s)\n", path,
           file.frames, file.video_seconds, file.video_start, file.audio_seconds, file.audio_start,
           (double)file.sound.size() / RATE);

    const long window = RATE, max_lag = RATE / 100;
    long first = (long)std::llround(from * RATE);
    int worst = 0;
    for (long start = max_lag; start + window + max_lag < (long)file.sound.size(); start += 20 * RATE) {
        if (first + start + window + max_lag >= (long)track.size()) break;
        double best = -2;
        int best_lag = 0;
        for (long d = -max_lag; d <= max_lag; d++) {
            double ab = 0, aa = 0, bb = 0;
            for (long i = 0; i < window; i++) {
                double x = track[(size_t)(first + start + i)], y = file.sound[(size_t)(start + i + d)];
                ab += x * y, aa += x * x, bb += y * y;
            }
            double c = ab / std::sqrt(aa * bb + 1e-30);
            if (c > best) best = c, best_lag = (int)d;
        }
        printf("at %7.2f s: lag %+d samples, correlation %.4f\n", (double)start / RATE, best_lag, best);
        if (std::abs(best_lag) > std::abs(worst)) worst = best_lag;
    }
    printf("largest lag: %+d samples (%.3f ms)\n", worst, 1000.0 * worst / RATE);
    return 0;
}
