/*
 * Encodes 16-bit PCM to constant-bit-rate MP3 files with LAME and decodes MP3 files to float
 * samples with mpg123. EncodeMP3 and MP3LowpassHz get their encoder from NewEncoder, so the
 * reported cut-off comes from the same setup as a real encode. The encoded stream is gathered
 * whole in memory, because its first frame is patched at the end, and only then written out.
 * DecodeMP3 works alone and also checks whether the bit rate stays constant. Failures pass through
 * Fail, which fills the caller's message.
 */
#include "tools/lib/mp3encode.h"

#include <lame/lame.h>
#include <mpg123.h>
#include <cmath>
#include <cstdio>

// Returns false so that a caller can store its message and leave in one statement; with a null
// error the text is dropped.
static bool Fail(std::string* error, const std::string& text)
{
    if (error) *error = text;
    return false;
}

// An encoder set up for the given format; null when LAME rejects it.
static lame_t NewEncoder(int rate, int channels, int kbps, int quality)
{
    lame_t lame = lame_init();
    if (!lame) return nullptr;
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, quality);
    // The Info tag carries the encoder delay and padding, which lets the
    // decoder return exactly the samples that went in.
    lame_set_bWriteVbrTag(lame, 1);
    // Comes after all the setters, since it derives the encoder's state from them. The handle is
    // closed here because the caller only gets null back.
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return nullptr;
    }
    return lame;
}

// Sets up an encoder, reads back the cut-off LAME chose and encodes nothing. Rejected settings and
// a negative value both come out as 0.
int MP3LowpassHz(int rate, int channels, int kbps)
{
    lame_t lame = NewEncoder(rate, channels, kbps, 7);
    if (!lame) return 0;
    int hz = lame_get_lowpassfreq(lame);
    lame_close(lame);
    return hz > 0 ? hz : 0;
}

bool EncodeMP3(const std::string& path, const int16_t* pcm, size_t frames, int channels, int rate,
               int kbps, int quality, std::string* error)
{
    if (channels != 1 && channels != 2) return Fail(error, "channels must be 1 or 2");
    lame_t lame = NewEncoder(rate, channels, kbps, quality);
    if (!lame) return Fail(error, "LAME rejected the settings");

    std::vector<unsigned char> mp3;
    const size_t chunk = 8192;
    // LAME's stated worst case is 1.25 bytes per sample plus 7200: for 8192 frames, 10240 + 7200 =
    // 17440 bytes.
    std::vector<unsigned char> buf(chunk * 5 / 4 + 7200);
    std::vector<int16_t> left(chunk), right(chunk);
    for (size_t at = 0; at < frames; at += chunk) {
        size_t n = frames - at < chunk ? frames - at : chunk;
        int got;
        if (channels == 2) {
            got = lame_encode_buffer_interleaved(lame, const_cast<int16_t*>(pcm + at * 2), (int)n,
                                                 buf.data(), (int)buf.size());
        } else {
            got = lame_encode_buffer(lame, pcm + at, pcm + at, (int)n, buf.data(), (int)buf.size());
        }
        // Zero is normal here: LAME holds samples back until it can complete a frame.
        if (got < 0) {
            lame_close(lame);
            return Fail(error, "lame_encode_buffer failed");
        }
        mp3.insert(mp3.end(), buf.begin(), buf.begin() + got);
    }
    int got = lame_encode_flush(lame, buf.data(), (int)buf.size());
    if (got > 0) mp3.insert(mp3.end(), buf.begin(), buf.begin() + got);

    // The first frame written was a placeholder for the tag; the real one
    // is known only now.
    unsigned char tag[4096];
    // Must run after the flush, when the totals are final, and before lame_close frees the handle.
    size_t tag_size = lame_get_lametag_frame(lame, tag, sizeof tag);
    lame_close(lame);
    if (tag_size > 0 && tag_size <= mp3.size()) std::copy(tag, tag + tag_size, mp3.begin());

    // Written beside the target and renamed into place, so nobody reading
    // the file ever sees half of it.
    std::string part = path + ".part";
    FILE* file = fopen(part.c_str(), "wb");
    if (!file) return Fail(error, "cannot write " + part);
    bool written = fwrite(mp3.data(), 1, mp3.size(), file) == mp3.size();
    // Buffered bytes may reach the disk only at the close, so its result counts as part of the
    // write.
    if (fclose(file) != 0) written = false;
    if (!written || rename(part.c_str(), path.c_str()) != 0) {
        remove(part.c_str());
        return Fail(error, "cannot write " + path);
    }
    return true;
}

std::vector<int16_t> MakeTone(double seconds, int rate, double hz, int amplitude)
{
    size_t frames = (size_t)std::llround(seconds * rate);
    std::vector<int16_t> pcm(frames * 2);
    for (size_t i = 0; i < frames; i++) {
        // The phase is computed from i rather than summed up, so rounding errors do not grow over
        // a long tone.
        int16_t v = (int16_t)std::lround(amplitude * std::sin(2.0 * M_PI * hz * (double)i / rate));
        pcm[i * 2] = v;
        pcm[i * 2 + 1] = v;
    }
    return pcm;
}

// *out is reset first and filled as decoding goes on, so a failure midway leaves the samples
// decoded so far in it.
bool DecodeMP3(const std::string& path, DecodedMP3* out, std::string* error)
{
    *out = DecodedMP3();
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return Fail(error, "mpg123_new failed");
    // Each exit by failure from here on goes through this lambda, which frees the handle.
    auto fail = [&](const std::string& text) {
        mpg123_delete(mh);
        return Fail(error, text + ": " + path);
    };
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Float output at the file's own rate: the samples as the decoder
    // computes them, before any conversion to 16 bits would clip them.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rate_count = 0;
    mpg123_rates(&rates, &rate_count);
    for (size_t i = 0; i < rate_count; i++)
        mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    if (mpg123_open(mh, path.c_str()) != MPG123_OK) return fail("cannot open MP3 file");
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || encoding != MPG123_ENC_FLOAT_32)
        return fail("cannot decode to float samples");
    out->rate = (int)rate;
    out->channels = channels;
    // Starts true and can only turn false: frames of 128, 128 and 160 kbit/s give kbps 128 and
    // false.
    out->constant_bitrate = true;
    // Frame by frame, to see every frame's bit rate.
    for (;;) {
        off_t number = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        err = mpg123_decode_frame(mh, &number, &audio, &bytes);
        if (err == MPG123_DONE) break;
        // A format notice brings no audio with it, so the loop just asks again.
        if (err == MPG123_NEW_FORMAT) continue;
        if (err != MPG123_OK) return fail(std::string("cannot decode (") + mpg123_plain_strerror(err) + ")");
        mpg123_frameinfo info;
        if (mpg123_info(mh, &info) == MPG123_OK) {
            if (out->kbps == 0) out->kbps = info.bitrate;
            if (info.vbr != MPG123_CBR || info.bitrate != out->kbps) out->constant_bitrate = false;
        }
        // The audio lies in the decoder's own buffer, so it is copied before the next call; bytes
        // / 4 is the number of floats over all channels.
        const float* got = reinterpret_cast<const float*>(audio);
        out->samples.insert(out->samples.end(), got, got + bytes / sizeof(float));
    }
    mpg123_delete(mh);
    return true;
}
