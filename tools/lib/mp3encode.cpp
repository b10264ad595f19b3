#include "tools/lib/mp3encode.h"

#include <lame/lame.h>
#include <cmath>
#include <cstdio>

static bool Fail(std::string* error, const std::string& text)
{
    if (error) *error = text;
    return false;
}

bool EncodeMP3(const std::string& path, const int16_t* pcm, size_t frames, int channels, int rate,
               int kbps, int quality, std::string* error)
{
    if (channels != 1 && channels != 2) return Fail(error, "channels must be 1 or 2");
    lame_t lame = lame_init();
    if (!lame) return Fail(error, "lame_init failed");
    lame_set_in_samplerate(lame, rate);
    lame_set_out_samplerate(lame, rate);
    lame_set_num_channels(lame, channels);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    lame_set_brate(lame, kbps);
    lame_set_quality(lame, quality);
    // The Info tag carries the encoder delay and padding, which lets the
    // decoder return exactly the samples that went in.
    lame_set_bWriteVbrTag(lame, 1);
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return Fail(error, "lame_init_params rejected the settings");
    }

    std::vector<unsigned char> mp3;
    const size_t chunk = 8192;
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
    size_t tag_size = lame_get_lametag_frame(lame, tag, sizeof tag);
    lame_close(lame);
    if (tag_size > 0 && tag_size <= mp3.size()) std::copy(tag, tag + tag_size, mp3.begin());

    // Written beside the target and renamed into place, so nobody reading
    // the file ever sees half of it.
    std::string part = path + ".part";
    FILE* file = fopen(part.c_str(), "wb");
    if (!file) return Fail(error, "cannot write " + part);
    bool written = fwrite(mp3.data(), 1, mp3.size(), file) == mp3.size();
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
        int16_t v = (int16_t)std::lround(amplitude * std::sin(2.0 * M_PI * hz * (double)i / rate));
        pcm[i * 2] = v;
        pcm[i * 2 + 1] = v;
    }
    return pcm;
}
