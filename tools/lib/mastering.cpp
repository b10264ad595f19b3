#include "tools/lib/mastering.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

namespace {

const double PI = 3.14159265358979323846;

// --- Loudness -----------------------------------------------------------------

using Meter = std::unique_ptr<ebur128_state, void (*)(ebur128_state*)>;

Meter NewMeter(int rate, int mode)
{
    return Meter(ebur128_init(2, (unsigned long)rate, mode), [](ebur128_state* st) { ebur128_destroy(&st); });
}

// The meter's integrated loudness, and its true peak in dBTP when wanted.
bool ReadMeter(ebur128_state* meter, double* lufs, double* true_peak_dbtp)
{
    if (ebur128_loudness_global(meter, lufs) != EBUR128_SUCCESS) return false;
    if (!true_peak_dbtp) return true;
    double peak = 0.0;
    for (unsigned c = 0; c < 2; c++) {
        double p = 0.0;
        if (ebur128_true_peak(meter, c, &p) != EBUR128_SUCCESS) return false;
        peak = std::max(peak, p);
    }
    *true_peak_dbtp = peak > 0.0 ? 20.0 * std::log10(peak) : -HUGE_VAL;
    return true;
}

// Integrated loudness of the pair, fed to the meter in interleaved chunks.
bool MeasurePair(const std::vector<float>& left, const std::vector<float>& right, int rate, double* lufs)
{
    Meter meter = NewMeter(rate, EBUR128_MODE_I);
    if (!meter) return false;
    const size_t chunk = 8192;
    std::vector<float> frames(chunk * 2);
    for (size_t at = 0; at < left.size(); at += chunk) {
        size_t n = std::min(chunk, left.size() - at);
        for (size_t i = 0; i < n; i++) {
            frames[i * 2] = left[at + i];
            frames[i * 2 + 1] = right[at + i];
        }
        if (ebur128_add_frames_float(meter.get(), frames.data(), n) != EBUR128_SUCCESS) return false;
    }
    return ReadMeter(meter.get(), lufs, nullptr);
}

double DbToGain(double db)
{
    return std::pow(10.0, db / 20.0);
}

// --- Band limit ---------------------------------------------------------------

// An 8th-order Butterworth low-pass, as four biquads (bilinear transform),
// run in place on one channel.
void LowPass(std::vector<float>* x, double hz, int rate)
{
    if (hz <= 0.0 || hz >= 0.49 * rate) return;
    double w = 2.0 * PI * hz / rate, c = std::cos(w);
    for (int k = 1; k <= 4; k++) {
        double q = 1.0 / (2.0 * std::cos((2 * k - 1) * PI / 16.0));
        double alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
        double b0 = (1.0 - c) / 2.0 / a0, b1 = (1.0 - c) / a0, b2 = b0;
        double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
        double z1 = 0.0, z2 = 0.0;  // transposed direct form II
        for (float& v : *x) {
            double in = v, out = b0 * in + z1;
            z1 = b1 * in - a1 * out + z2;
            z2 = b2 * in - a2 * out;
            v = (float)out;
        }
    }
}

// --- True-peak limiter --------------------------------------------------------

// Samples on each side of an interval that the 4x interpolation reads.
const int TAPS_HALF = 8;

// The interpolation filter: for each of the three points between two
// samples, 16 taps of a Blackman-windowed sinc, normalized to unit gain.
struct Interpolator {
    float taps[3][2 * TAPS_HALF];
    Interpolator()
    {
        for (int p = 0; p < 3; p++) {
            double frac = (p + 1) / 4.0, sum = 0.0;
            for (int k = 0; k < 2 * TAPS_HALF; k++) {
                double t = (k - (TAPS_HALF - 1)) - frac;  // taps at n-7 .. n+8
                double sinc = std::fabs(t) < 1e-12 ? 1.0 : std::sin(PI * t) / (PI * t);
                double w = 0.42 + 0.5 * std::cos(PI * t / TAPS_HALF) + 0.08 * std::cos(2.0 * PI * t / TAPS_HALF);
                taps[p][k] = (float)(sinc * w);
                sum += sinc * w;
            }
            for (float& tap : taps[p]) tap = (float)(tap / sum);
        }
    }
};

// The true-peak envelope of the pair: per sample n, the largest magnitude
// of either channel at n and at the three interpolated points between n
// and n + 1. Worked in blocks, tap by tap, so the inner loops vectorize.
std::vector<float> TruePeaks(const std::vector<float>& left, const std::vector<float>& right)
{
    static const Interpolator filter;
    const size_t n = left.size(), block = 4096;
    // x[i + TAPS_HALF] is sample i; zeros beyond both ends.
    std::vector<float> peaks(n, 0.0f), padded(n + 2 * TAPS_HALF, 0.0f), point(block);
    for (const std::vector<float>* channel : {&left, &right}) {
        std::copy(channel->begin(), channel->end(), padded.begin() + TAPS_HALF);
        for (size_t at = 0; at < n; at += block) {
            size_t count = std::min(block, n - at);
            float* peak = peaks.data() + at;
            const float* x = padded.data() + at;
            for (size_t i = 0; i < count; i++) peak[i] = std::max(peak[i], std::fabs(x[i + TAPS_HALF]));
            for (int p = 0; p < 3; p++) {
                std::fill(point.begin(), point.begin() + count, 0.0f);
                for (int k = 0; k < 2 * TAPS_HALF; k++) {
                    const float tap = filter.taps[p][k];
                    const float* from = x + k + 1;  // sample i - 7 + k
                    for (size_t i = 0; i < count; i++) point[i] += tap * from[i];
                }
                for (size_t i = 0; i < count; i++) peak[i] = std::max(peak[i], std::fabs(point[i]));
            }
        }
    }
    return peaks;
}

// The limiter's plan for one mix, made once and then run at any gain.
//
// The gain is a smoothed staircase. For position k the "need" is the gain
// that keeps every peak in [k - TAPS_HALF, k + lookahead - 1 + TAPS_HALF]
// under the ceiling; its exponential release only ever lowers it; two
// moving averages, together `lookahead` long, make it smooth. Every average
// that reaches sample n includes needs whose windows all cover the peaks
// near n (all the samples its interpolation reads), so the gain at n is
// never above what those peaks require.
struct LimiterPlan {
    size_t frames = 0, box1 = 1, box2 = 1;
    std::vector<float> window_peak;  // for k = -(lookahead - 1) .. frames - 1, offset by lookahead - 1
    double release = 0.0;            // per-sample release coefficient

    LimiterPlan(const std::vector<float>& left, const std::vector<float>& right, int rate,
                double lookahead_seconds, double release_seconds)
    {
        frames = left.size();
        size_t lookahead = std::max<size_t>(3, (size_t)std::lround(lookahead_seconds * rate));
        box1 = (lookahead + 1) / 2;
        box2 = lookahead + 1 - box1;  // box1 + box2 - 1 == lookahead
        lookahead = box1 + box2 - 1;
        release = std::exp(-1.0 / (std::max(release_seconds, 1e-4) * rate));

        std::vector<float> peaks = TruePeaks(left, right);
        // Sliding maximum over each position's window, by a monotonic deque.
        size_t offset = lookahead - 1;
        window_peak.assign(frames + offset, 0.0f);
        std::deque<size_t> best;  // indices of decreasing peaks
        size_t next = 0;
        for (size_t slot = 0; slot < window_peak.size(); slot++) {
            long long k = (long long)slot - (long long)offset;
            long long first = k - TAPS_HALF, last = k + (long long)lookahead - 1 + TAPS_HALF;
            while ((long long)next <= last && next < frames) {
                while (!best.empty() && peaks[best.back()] <= peaks[next]) best.pop_back();
                best.push_back(next++);
            }
            while (!best.empty() && (long long)best.front() < first) best.pop_front();
            window_peak[slot] = best.empty() ? 0.0f : peaks[best.front()];
        }
    }

    // Calls emit(n, gain) for every sample n in order, with the limiter's
    // gain for the mix scaled by `makeup` under `ceiling`. Returns the
    // deepest reduction in dB.
    template <typename Emit>
    double Run(double makeup, double ceiling, Emit emit) const
    {
        size_t offset = box1 + box2 - 2;
        std::vector<double> ring1(box1, 1.0), ring2(box2, 1.0);
        double sum1 = (double)box1, sum2 = (double)box2, held = 1.0, lowest = 1.0;
        size_t below1 = 0, below2 = 0;  // values under 1 in each ring
        for (size_t slot = 0; slot < window_peak.size(); slot++) {
            double over = makeup * window_peak[slot];
            double need = over > ceiling ? ceiling / over : 1.0;
            held = std::min(need, 1.0 - (1.0 - held) * release);
            if (1.0 - held < 1e-6) held = 1.0;  // far below a 16-bit step
            double first = Push(&ring1, slot % box1, held, &sum1, &below1);
            double gain = Push(&ring2, slot % box2, first, &sum2, &below2);
            if (slot < offset) continue;
            lowest = std::min(lowest, gain);
            emit(slot - offset, gain);
        }
        return lowest < 1.0 ? -20.0 * std::log10(lowest) : 0.0;
    }

    // A moving average: replaces the ring's oldest value and returns the
    // mean. While every value in the ring is 1 the mean is exactly 1, so
    // quiet stretches pass untouched.
    static double Push(std::vector<double>* ring, size_t at, double value, double* sum, size_t* below)
    {
        double old = (*ring)[at];
        (*ring)[at] = value;
        *below += (value < 1.0) - (old < 1.0);
        if (*below == 0) {
            *sum = (double)ring->size();
            return 1.0;
        }
        *sum += value - old;
        return std::min(1.0, *sum / (double)ring->size());
    }
};

}  // namespace

bool MeasureLoudness(const float* interleaved, size_t frames, int rate, double* lufs, double* true_peak_dbtp)
{
    Meter meter = NewMeter(rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    if (!meter) return false;
    if (ebur128_add_frames_float(meter.get(), interleaved, frames) != EBUR128_SUCCESS) return false;
    return ReadMeter(meter.get(), lufs, true_peak_dbtp);
}

double LimitTruePeak(std::vector<float>* left, std::vector<float>* right, int rate, double ceiling,
                     double lookahead_seconds, double release_seconds)
{
    LimiterPlan plan(*left, *right, rate, lookahead_seconds, release_seconds);
    return plan.Run(1.0, ceiling, [&](size_t n, double gain) {
        (*left)[n] = (float)((*left)[n] * gain);
        (*right)[n] = (float)((*right)[n] * gain);
    });
}

bool MasterMix(std::vector<float>* left, std::vector<float>* right, int rate, const MasterSettings& s,
               std::vector<int16_t>* pcm, MasterResult* result, std::string* error)
{
    MasterResult ignored;
    if (!result) result = &ignored;
    *result = MasterResult();
    auto fail = [error](const char* text) {
        if (error) *error = text;
        return false;
    };
    if (left->size() != right->size()) return fail("the mix's channels differ in length");
    size_t frames = left->size();
    pcm->assign(frames * 2, 0);

    LowPass(left, s.lowpass_hz, rate);
    LowPass(right, s.lowpass_hz, rate);
    if (!MeasurePair(*left, *right, rate, &result->input_lufs)) return fail("libebur128 failed to measure the mix");
    if (!std::isfinite(result->input_lufs)) {  // silence: nothing to bring up
        result->lufs = -HUGE_VAL;
        return true;
    }
    LimiterPlan plan(*left, *right, rate, s.lookahead_seconds, s.release_seconds);
    const double ceiling = DbToGain(s.ceiling_dbtp);

    // The loudness of the limited mix at a make-up gain, or NaN when the
    // meter fails.
    auto limited_lufs = [&](double makeup_db) -> double {
        Meter meter = NewMeter(rate, EBUR128_MODE_I);
        if (!meter) return NAN;
        const size_t chunk = 8192;
        std::vector<float> block(chunk * 2);
        double makeup = DbToGain(makeup_db), lufs = NAN;
        bool fed = true;
        plan.Run(makeup, ceiling, [&](size_t n, double gain) {
            size_t i = n % chunk;
            block[i * 2] = (float)((*left)[n] * makeup * gain);
            block[i * 2 + 1] = (float)((*right)[n] * makeup * gain);
            if (i == chunk - 1 || n == frames - 1)
                fed = fed && ebur128_add_frames_float(meter.get(), block.data(), i + 1) == EBUR128_SUCCESS;
        });
        return fed && ReadMeter(meter.get(), &lufs, nullptr) ? lufs : NAN;
    };

    // The limited loudness grows with the make-up gain, ever more slowly as
    // the limiter takes more back: secant steps from below land at or short
    // of the target, and a few settle within 0.01 LU.
    double gain0 = s.target_lufs - result->input_lufs, lufs0 = limited_lufs(gain0);
    if (std::isnan(lufs0)) return fail("libebur128 failed to measure the mix");
    double gain1 = gain0 + (s.target_lufs - lufs0), lufs1 = gain1 == gain0 ? lufs0 : limited_lufs(gain1);
    for (int step = 0; step < 10 && std::fabs(s.target_lufs - lufs1) >= 0.01; step++) {
        if (std::isnan(lufs1)) break;
        double slope = std::clamp((lufs1 - lufs0) / (gain1 - gain0), 0.05, 1.0);
        gain0 = gain1;
        lufs0 = lufs1;
        gain1 += (s.target_lufs - lufs1) / slope;
        lufs1 = limited_lufs(gain1);
    }
    if (std::isnan(lufs1)) return fail("libebur128 failed to measure the mix");
    result->makeup_db = gain1;
    result->lufs = lufs1;

    double makeup = DbToGain(gain1);
    result->limiter_max_db = plan.Run(makeup, ceiling, [&](size_t n, double gain) {
        for (int c = 0; c < 2; c++) {
            double v = (c ? (*right)[n] : (*left)[n]) * makeup * gain * 32767.0;
            (*pcm)[n * 2 + c] = (int16_t)std::clamp(std::lround(v), -32768L, 32767L);
        }
    });
    return true;
}
