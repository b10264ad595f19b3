// The soundtrack's master bus: takes the synthesizer's float stereo mix to
// 16-bit PCM at a target integrated loudness with every true peak under a
// ceiling.
//
//     MasterResult result;
//     MasterMix(&left, &right, 44100, MasterSettings(), &pcm, &result, &error);
//
// The chain, in order:
// - A band limit: an 8th-order Butterworth low-pass at the MP3 encoder's
//   own cut-off. What the encoder would drop is gone before the loudness is
//   measured and the peaks are limited, so both hold for the encoded file.
// - A make-up gain.
// - A look-ahead true-peak limiter. Peaks are found on the 4x-oversampled
//   signal (between samples, too); the gain reaches each peak's reduction
//   before the peak, on a smooth S-shaped curve, and recovers exponentially
//   after it. Nothing is clipped: the curve is never above the gain any
//   sample needs, so the output stays under the ceiling.
// The make-up gain is searched until the limited mix measures the target
// loudness (ITU-R BS.1770, gated as EBU R128, measured with libebur128).
// Everything runs offline on the whole mix: the look-ahead adds no delay,
// and the output is sample-aligned with the input.
//
// Deterministic: the same mix gives the same samples every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MasterSettings {
    double target_lufs = -14.0;
    // The limiter's ceiling for 4x-oversampled peaks. An MP3 encoder's
    // quantization adds overshoot on top (about 0.5 dB on the soundtrack at
    // 256 kbit/s), so this sits well below the -1 dBTP the encoded file
    // must keep.
    double ceiling_dbtp = -2.5;
    double lookahead_seconds = 0.005;
    double release_seconds = 0.1;
    double lowpass_hz = 0.0;  // the band limit; 0 for none
};

// What the bus did, for the generator's log.
struct MasterResult {
    double input_lufs = 0.0;      // the mix, band-limited, before the make-up gain
    double makeup_db = 0.0;       // the gain the search settled on
    double lufs = 0.0;            // the output's integrated loudness
    double limiter_max_db = 0.0;  // the limiter's deepest reduction
};

// Masters the mix (left and right of equal length; both are changed) into
// interleaved stereo PCM. A silent mix (no block above the -70 LUFS gate)
// becomes silence. False with a message in *error when libebur128 fails.
bool MasterMix(std::vector<float>* left, std::vector<float>* right, int rate,
               const MasterSettings& settings, std::vector<int16_t>* pcm, MasterResult* result,
               std::string* error);

// The limiter alone, in place: scales the pair by one smooth gain curve so
// that no 4x-oversampled peak exceeds ceiling (linear). Samples far from any
// such peak keep their value exactly. Returns the deepest reduction in dB
// (0 when nothing was over).
double LimitTruePeak(std::vector<float>* left, std::vector<float>* right, int rate, double ceiling,
                     double lookahead_seconds, double release_seconds);

// Integrated loudness in LUFS (-HUGE_VAL for silence) and true peak in dBTP
// of interleaved stereo float samples (full scale 1.0), by libebur128.
// False when libebur128 fails.
bool MeasureLoudness(const float* interleaved, size_t frames, int rate, double* lufs,
                     double* true_peak_dbtp);
