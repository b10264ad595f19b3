// MP3 encoding with libmp3lame and decoding with libmpg123, shared by the
// soundtrack generator, the audio tests and the audio benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Encodes interleaved 16-bit PCM (frames × channels samples; channels 1 or
// 2) as a constant-bit-rate MP3 with an Info/LAME tag, so decoders that read
// the tag (libmpg123 does) give back exactly `frames` sample frames. (At very
// low bit rates, such as 8 kbit/s, a frame is too small for the tag and the
// decoded sound keeps the encoder's delay and padding.) quality is LAME's
// algorithm quality, 0 (best, slowest) to 9 (fastest). The file appears
// whole: it is written beside path and renamed. Returns false with a message
// in *error on failure.
bool EncodeMP3(const std::string& path, const int16_t* pcm, size_t frames, int channels, int rate,
               int kbps, int quality, std::string* error);

// The cut-off in Hz of the low-pass the encoder applies at these settings
// (the higher the bit rate, the higher the cut-off); 0 when it applies none.
int MP3LowpassHz(int rate, int channels, int kbps);

// A decoded MP3 file: interleaved float samples at full scale 1.0, not
// clipped, so whatever the encoder's quantization added above full scale is
// still there to measure.
struct DecodedMP3 {
    int rate = 0, channels = 0;
    int kbps = 0;                    // the first audio frame's bit rate
    bool constant_bitrate = false;   // every frame has that bit rate
    std::vector<float> samples;      // frames × channels
    size_t Frames() const { return channels ? samples.size() / channels : 0; }
};

// Decodes the whole file at its own rate and channel count, gapless (the
// encoder's delay and padding removed as its Info/LAME tag says). Returns
// false with a message in *error when the file cannot be opened or decoded.
bool DecodeMP3(const std::string& path, DecodedMP3* out, std::string* error);

// A sine tone, interleaved stereo, at the given amplitude (0 to 32767).
std::vector<int16_t> MakeTone(double seconds, int rate, double hz, int amplitude);
