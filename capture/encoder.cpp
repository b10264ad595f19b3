/*
 * Writes an MP4 file with H.264 video and AAC stereo sound, fed one picture and its stretch of
 * sound at a time. Mp4Open sets up both encoders and writes the header, Mp4AddFrame is then called
 * once per picture in order, Mp4Finish flushes what is left and writes the trailer, and Mp4Free
 * releases everything. Both encoders go through Encode and Drain, which share one packet and the
 * muxer. The sound is held in a queue, since the AAC encoder's block length rarely matches a
 * picture's length.
 */
#include "capture/encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <vector>

static const int SAMPLE_RATE = 44100;

// State of one file being written. The pointers start null so that Mp4Free can run after an
// opening that stopped halfway. The two streams belong to format and are released with it.
struct Mp4Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* video_stream = nullptr;
    AVStream* audio_stream = nullptr;
    SwsContext* scale = nullptr;
    SwrContext* resample = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    int width = 0, height = 0;
    // The next picture's time, counted in pictures (units of 1/fps); audio_pts counts sample
    // frames (units of 1/44100 s).
    int64_t video_pts = 0;
    int64_t audio_pts = 0;
    std::vector<int16_t> pending;   // interleaved samples not yet encoded
};

// Returns false so that a caller can set the message and leave in one statement.
static bool Failed(std::string* error, const std::string& what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    *error = what + ": " + text;
    return false;
}

// Writes every packet the encoder has ready.
static bool Drain(Mp4Encoder* mp4, AVCodecContext* codec, AVStream* stream, std::string* error)
{
    while (true) {
        int rc = avcodec_receive_packet(codec, mp4->packet);
        // Neither code is an error: EAGAIN means the encoder wants more input first, EOF that it
        // has been flushed and is empty.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return Failed(error, "encoding failed", rc);
        // Every picture lasts one frame; without it the file's last picture
        // would have no length and the video would end a frame early.
        if (codec == mp4->video) mp4->packet->duration = 1;
        // The muxer may choose its own time base when the header is written. With a stream base of
        // 1/12800 at 25 fps, for example, picture 3 becomes 3 * 512 = 1536.
        av_packet_rescale_ts(mp4->packet, codec->time_base, stream->time_base);
        mp4->packet->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the next round
        // can reuse it.
        rc = av_interleaved_write_frame(mp4->format, mp4->packet);
        if (rc < 0) return Failed(error, "writing the MP4 file failed", rc);
    }
}

static bool Encode(Mp4Encoder* mp4, AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string* error)
{
    // A null frame starts the flush, after which the encoder takes no more frames. Draining after
    // every send leaves the encoder room to accept the next one.
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0) return Failed(error, "encoding failed", rc);
    return Drain(mp4, codec, stream, error);
}

static bool OpenVideo(Mp4Encoder* mp4, int fps, const std::string& preset, std::string* error)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return *error = "FFmpeg has no libx264 encoder", false;
    AVCodecContext* c = mp4->video = avcodec_alloc_context3(codec);
    c->width = mp4->width;
    c->height = mp4->height;
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    // 4:2:0 halves the colour planes both ways, so width and height must be even.
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // These four only label the stream for players. They agree with the scaler's defaults, which
    // give limited-range BT.601 values.
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_SMPTE170M;
    c->color_primaries = AVCOL_PRI_SMPTE170M;
    c->color_trc = AVCOL_TRC_SMPTE170M;
    // x264 encodes on the writer thread alone: the other core renders.
    c->thread_count = 1;
    c->gop_size = fps * 2;   // a key frame every two seconds: seeking stays quick
    // MP4 keeps the codec's setup data in the file header, not among the packets. The flag has to
    // be set before the encoder is opened.
    if (mp4->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", preset.c_str(), 0);
    av_dict_set(&options, "crf", "23", 0);
    int rc = avcodec_open2(c, codec, &options);
    av_dict_free(&options);
    if (rc < 0) return Failed(error, "cannot open the H.264 encoder", rc);

    mp4->video_stream = avformat_new_stream(mp4->format, nullptr);
    mp4->video_stream->time_base = c->time_base;
    // Copied after opening, because that is when the encoder fills in its setup data.
    avcodec_parameters_from_context(mp4->video_stream->codecpar, c);

    mp4->picture = av_frame_alloc();
    mp4->picture->format = c->pix_fmt;
    mp4->picture->width = c->width;
    mp4->picture->height = c->height;
    if ((rc = av_frame_get_buffer(mp4->picture, 0)) < 0) return Failed(error, "out of memory", rc);
    mp4->scale = sws_getContext(c->width, c->height, AV_PIX_FMT_RGBA, c->width, c->height, AV_PIX_FMT_YUV420P,
                                SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!mp4->scale) return *error = "cannot convert RGBA to YUV 4:2:0", false;
    return true;
}

static bool OpenAudio(Mp4Encoder* mp4, std::string* error)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) return *error = "FFmpeg has no AAC encoder", false;
    AVCodecContext* c = mp4->audio = avcodec_alloc_context3(codec);
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = SAMPLE_RATE;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&c->ch_layout, &stereo);
    c->bit_rate = 192000;
    c->time_base = AVRational{1, SAMPLE_RATE};
    if (mp4->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0) return Failed(error, "cannot open the AAC encoder", rc);

    mp4->audio_stream = avformat_new_stream(mp4->format, nullptr);
    mp4->audio_stream->time_base = c->time_base;
    avcodec_parameters_from_context(mp4->audio_stream->codecpar, c);

    // Rate and layout are equal on both sides, so only the format changes, from interleaved 16-bit
    // to planar float. Hence count samples in give count out, which EncodeSound checks.
    rc = swr_alloc_set_opts2(&mp4->resample, &c->ch_layout, AV_SAMPLE_FMT_FLTP, SAMPLE_RATE, &stereo,
                             AV_SAMPLE_FMT_S16, SAMPLE_RATE, 0, nullptr);
    if (rc < 0 || (rc = swr_init(mp4->resample)) < 0) return Failed(error, "cannot convert the sound", rc);
    mp4->sound = av_frame_alloc();
    mp4->sound->format = c->sample_fmt;
    mp4->sound->sample_rate = SAMPLE_RATE;
    av_channel_layout_copy(&mp4->sound->ch_layout, &c->ch_layout);
    // Known only once the encoder is open. The buffer is sized for a full block, and later blocks
    // are this long or shorter.
    mp4->sound->nb_samples = c->frame_size;
    if ((rc = av_frame_get_buffer(mp4->sound, 0)) < 0) return Failed(error, "out of memory", rc);
    return true;
}

Mp4Encoder* Mp4Open(const std::string& path, int width, int height, int fps, const std::string& preset,
                    std::string* error)
{
    av_log_set_level(AV_LOG_ERROR);
    Mp4Encoder* mp4 = new Mp4Encoder;
    mp4->width = width;
    mp4->height = height;
    mp4->packet = av_packet_alloc();
    int rc = avformat_alloc_output_context2(&mp4->format, nullptr, "mp4", path.c_str());
    bool ok = rc >= 0 ? true : Failed(error, "cannot make an MP4 file", rc);
    ok = ok && OpenVideo(mp4, fps, preset, error) && OpenAudio(mp4, error);
    // Opening truncates an existing file, so it waits until both encoders are known to work.
    if (ok && (rc = avio_open(&mp4->format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
        ok = Failed(error, "cannot write \"" + path + "\"", rc);
    if (ok) {
        AVDictionary* options = nullptr;
        // Moves the index to the front of the file when the trailer is written, so playback can
        // begin before the whole file has arrived.
        av_dict_set(&options, "movflags", "+faststart", 0);
        rc = avformat_write_header(mp4->format, &options);
        av_dict_free(&options);
        if (rc < 0) ok = Failed(error, "cannot write the MP4 header", rc);
    }
    if (ok) return mp4;
    Mp4Free(mp4);
    return nullptr;
}

// Encodes count sample frames from the front of the pending sound.
static bool EncodeSound(Mp4Encoder* mp4, int count, std::string* error)
{
    // The encoder may still hold the previous block's buffer; this gives the frame a new one in
    // that case.
    int rc = av_frame_make_writable(mp4->sound);
    if (rc < 0) return Failed(error, "out of memory", rc);
    mp4->sound->nb_samples = count;
    const uint8_t* in[1] = {(const uint8_t*)mp4->pending.data()};
    rc = swr_convert(mp4->resample, mp4->sound->data, count, in, count);
    if (rc != count) return Failed(error, "cannot convert the sound", rc < 0 ? rc : AVERROR_BUG);
    mp4->sound->pts = mp4->audio_pts;
    mp4->audio_pts += count;
    mp4->pending.erase(mp4->pending.begin(), mp4->pending.begin() + (long)count * 2);
    return Encode(mp4, mp4->audio, mp4->audio_stream, mp4->sound, error);
}

// Both inputs are copied or converted before this returns, so the caller may reuse them. samples
// holds two values per sample frame.
bool Mp4AddFrame(Mp4Encoder* mp4, const uint8_t* rgba, const int16_t* samples, int sample_frames,
                 std::string* error)
{
    int rc = av_frame_make_writable(mp4->picture);
    if (rc < 0) return Failed(error, "out of memory", rc);
    // Read back bottom row first: start at the top row and step backwards.
    int stride = mp4->width * 4;
    // At 640 x 360 a row is 2560 bytes, so reading starts at byte 359 * 2560 = 919040 and each
    // step goes back 2560.
    const uint8_t* rows[1] = {rgba + (size_t)(mp4->height - 1) * stride};
    int strides[1] = {-stride};
    sws_scale(mp4->scale, rows, strides, 0, mp4->height, mp4->picture->data, mp4->picture->linesize);
    mp4->picture->pts = mp4->video_pts++;
    if (!Encode(mp4, mp4->video, mp4->video_stream, mp4->picture, error)) return false;

    mp4->pending.insert(mp4->pending.end(), samples, samples + (size_t)sample_frames * 2);
    int frame_size = mp4->audio->frame_size;
    // With blocks of 1024 and 1764 sample frames per picture (25 fps), the first picture encodes
    // one block and keeps 740; the second has 2504, encodes two and keeps 456.
    while ((int)(mp4->pending.size() / 2) >= frame_size)
        if (!EncodeSound(mp4, frame_size, error)) return false;
    return true;
}

bool Mp4Finish(Mp4Encoder* mp4, std::string* error)
{
    // The last, shorter block of sound, then both encoders' delayed packets.
    if (!mp4->pending.empty() && !EncodeSound(mp4, (int)(mp4->pending.size() / 2), error)) return false;
    if (!Encode(mp4, mp4->video, mp4->video_stream, nullptr, error)) return false;
    if (!Encode(mp4, mp4->audio, mp4->audio_stream, nullptr, error)) return false;
    // Must follow both flushes, as the index it writes covers every packet, and needs the file
    // still open.
    int rc = av_write_trailer(mp4->format);
    if (rc < 0) return Failed(error, "cannot finish the MP4 file", rc);
    // Also nulls pb, so Mp4Free does not close the file twice.
    rc = avio_closep(&mp4->format->pb);
    if (rc < 0) return Failed(error, "cannot close the MP4 file", rc);
    return true;
}

// Accepts null and a partly opened encoder. It writes no trailer, so a file is complete only if
// Mp4Finish succeeded first.
void Mp4Free(Mp4Encoder* mp4)
{
    if (!mp4) return;
    if (mp4->format && mp4->format->pb) avio_closep(&mp4->format->pb);
    avformat_free_context(mp4->format);
    avcodec_free_context(&mp4->video);
    avcodec_free_context(&mp4->audio);
    sws_freeContext(mp4->scale);
    swr_free(&mp4->resample);
    av_frame_free(&mp4->picture);
    av_frame_free(&mp4->sound);
    av_packet_free(&mp4->packet);
    delete mp4;
}
