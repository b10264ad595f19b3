/*
 * Measures how far narrow tones stand out of the sound around them and finds those that last.
 * MeasureToneExcess cuts a mono signal into back-to-back frames and stores, for each frame and
 * frequency bin, the level in dB above the neighbouring bins. ToneLinesByBin reads that map and
 * looks, bin by bin, for the time window in which the excess stays above the rule's limit in the
 * largest share of frames. WorstToneLine reduces those lines to one. Interleaved stereo has to go
 * through MonoMix first.
 */
#include "tools/lib/tone_lines.h"

#include <algorithm>
#include <complex>
#include <cstdint>

namespace {

const double PI = 3.14159265358979323846;
using Complex = std::complex<double>;

// An in-place radix-2 FFT of a fixed power-of-two size.
struct FFT {
    // Must be a power of two, and Run expects at least this many elements. Run leaves the tables
    // alone, so one FFT serves any number of frames.
    size_t size;
    std::vector<Complex> twiddle;  // e^(-2 pi i k / size), k < size / 2
    std::vector<size_t> reversed;  // bit-reversed index

    explicit FFT(size_t n) : size(n), twiddle(n / 2), reversed(n)
    {
        for (size_t k = 0; k < n / 2; k++) twiddle[k] = std::polar(1.0, -2.0 * PI * (double)k / (double)n);
        int bits = 0;
        while (((size_t)1 << bits) < n) bits++;
        // Reverses the lowest bits of each index: for n = 8, index 1 (001) goes to 4 (100) and 3
        // (011) to 6 (110).
        for (size_t i = 0; i < n; i++) {
            size_t r = 0;
            for (int b = 0; b < bits; b++)
                if (i & ((size_t)1 << b)) r |= (size_t)1 << (bits - 1 - b);
            reversed[i] = r;
        }
    }

    void Run(std::vector<Complex>* data) const
    {
        std::vector<Complex>& x = *data;
        // Swapping only when i is the smaller index exchanges each pair once; a second swap would
        // undo the first.
        for (size_t i = 0; i < size; i++)
            if (i < reversed[i]) std::swap(x[i], x[reversed[i]]);
        for (size_t half = 1; half < size; half *= 2) {
            // Steps through the full-size table to get the factors for this pass: with size 8 and
            // half 2 the stride is 2, and k = 1 uses twiddle[2] = -i.
            size_t stride = size / (2 * half);
            for (size_t start = 0; start < size; start += 2 * half) {
                for (size_t k = 0; k < half; k++) {
                    Complex t = twiddle[k * stride] * x[start + half + k];
                    x[start + half + k] = x[start + k] - t;
                    x[start + k] += t;
                }
            }
        }
    }
};

// Returns n itself when it is a power of two already; 4410 gives 8192, and 0 gives 1.
size_t NextPowerOfTwo(size_t n)
{
    size_t p = 1;
    while (p < n) p *= 2;
    return p;
}

// Added to every power (full scale 1.0) before a ratio is taken: silence
// stands above nothing.
const double FLOOR_POWER = 1e-12;

// The excess of the measured bins of one frame, from the powers of its bins
// 0 .. size/2.
void FrameExcess(const std::vector<double>& power, int first, int bins, int reach, int core, float* out)
{
    // Running sums turn the total over any range of bins into one subtraction, however wide the
    // neighbourhood is.
    std::vector<double> sum(power.size() + 1, 0.0);  // sum[i]: the power of the bins before i
    for (size_t i = 0; i < power.size(); i++) sum[i + 1] = sum[i] + power[i];
    double count = 2.0 * (reach - core);
    for (int c = 0; c < bins; c++) {
        int k = first + c;
        // The bins within reach of k, less those within core, so a tone's own peak does not raise
        // its surroundings: reach 10 and core 4 leave 12 bins. The caller keeps k - reach and k +
        // reach inside the spectrum.
        double around = (sum[k + reach + 1] - sum[k - reach]) - (sum[k + core + 1] - sum[k - core]);
        // 100 times the average power around it gives 20 dB; in silence both terms equal the
        // floor, which gives 0 dB.
        out[c] = (float)(10.0 * std::log10((power[k] + FLOOR_POWER) / (around / count + FLOOR_POWER)));
    }
}

}  // namespace

ToneExcessMap MeasureToneExcess(const std::vector<float>& mono, int rate, const ToneAnalysis& analysis)
{
    ToneExcessMap map;
    size_t length = (size_t)std::lround(analysis.frame_seconds * rate);
    if (length < 2 || rate <= 0) return map;
    // Padding with zeros to a power of two places the bins closer together than the frame alone
    // would: 4410 samples at 44100 Hz become 8192, with a bin every 5.38 Hz.
    size_t size = NextPowerOfTwo(length);
    map.frame_seconds = (double)length / rate;
    map.bin_hz = (double)rate / (double)size;
    int reach = (int)std::lround(analysis.neighbourhood_hz / map.bin_hz);
    // Converted to padded bins: 2 * 8192 / 4410 = 3.7, rounded up to 4.
    int core = (int)std::ceil(2.0 * (double)size / (double)length);  // the Hann main lobe: ±2 frame-length bins
    int nyquist = (int)(size / 2);
    // Both ends of the range are pulled in by reach, so that every measured bin has its full
    // neighbourhood on either side.
    map.first_bin = std::max((int)std::ceil(analysis.low_hz / map.bin_hz), reach);
    int last = std::min((int)std::floor(analysis.high_hz / map.bin_hz), nyquist - reach);
    map.bins = std::max(0, last - map.first_bin + 1);
    map.frames = mono.size() / length;
    map.excess_db.assign(map.frames * map.bins, 0.0f);
    // With reach no wider than core there are no neighbours to average, so the map goes back with
    // every excess at 0.
    if (map.bins == 0 || reach <= core) return map;

    std::vector<double> window(length);
    for (size_t i = 0; i < length; i++) window[i] = 0.5 - 0.5 * std::cos(2.0 * PI * (double)i / (double)length);
    FFT fft(size);
    std::vector<Complex> data(size);
    std::vector<double> power_a(nyquist + 1), power_b(nyquist + 1);
    // Two real frames at once: one as the real part, the other as the
    // imaginary part; their spectra are the even and odd parts of the
    // result's.
    for (size_t f = 0; f < map.frames; f += 2) {
        bool pair = f + 1 < map.frames;
        const float* a = mono.data() + f * length;
        const float* b = pair ? a + length : nullptr;
        // Run leaves the last spectrum in data, so it is cleared each time; this also provides the
        // zeros behind the frame.
        std::fill(data.begin(), data.end(), Complex(0.0, 0.0));
        for (size_t i = 0; i < length; i++) data[i] = Complex(window[i] * a[i], b ? window[i] * b[i] : 0.0);
        fft.Run(&data);
        for (int k = 0; k <= nyquist; k++) {
            // w is the conjugate of the mirrored bin; the modulo makes bin 0 its own mirror. (z +
            // w) / 2 is then the spectrum of a and (z - w) / 2i that of b.
            Complex z = data[k], w = std::conj(data[(size - k) % size]);
            Complex x = 0.5 * (z + w), y = Complex(0.0, -0.5) * (z - w);
            power_a[k] = std::norm(x);
            power_b[k] = std::norm(y);
        }
        FrameExcess(power_a, map.first_bin, map.bins, reach, core, &map.excess_db[f * map.bins]);
        if (pair) FrameExcess(power_b, map.first_bin, map.bins, reach, core, &map.excess_db[(f + 1) * map.bins]);
    }
    return map;
}

std::vector<ToneLine> ToneLinesByBin(const ToneExcessMap& map, const ToneRule& rule, double from, double to)
{
    std::vector<ToneLine> lines(map.bins);
    for (int c = 0; c < map.bins; c++) lines[c].hz = map.Hz(c);
    if (map.frames == 0 || map.bins == 0) return lines;

    // The frames of the stretch, and the windows within it.
    double total = (double)map.frames * map.frame_seconds;
    from = std::clamp(from, 0.0, total);
    to = std::clamp(to, from, total);
    size_t first_frame = (size_t)std::ceil(from / map.frame_seconds - 1e-9);
    // Only frames wholly inside the stretch count. The small margin makes up for rounding: 0.3 /
    // 0.1 comes out just under 3 and would otherwise lose the third frame.
    size_t end_frame = std::min(map.frames, (size_t)std::floor(to / map.frame_seconds + 1e-9));
    if (end_frame <= first_frame) return lines;
    size_t per_window = std::max<size_t>(1, (size_t)std::lround(rule.window_seconds / map.frame_seconds));
    std::vector<size_t> starts;
    // A stretch no longer than one window is judged as a whole, and the fraction is then taken
    // over its own length.
    if (end_frame - first_frame <= per_window) {
        starts.push_back(first_frame);
        per_window = end_frame - first_frame;
    } else {
        // Windows start at multiples of the step counted from the start of the audio, not from the
        // stretch: from 2.5 s with a step of 1 s, the first is at 3 s. The step must be positive
        // for the loop to end.
        for (double s = std::ceil(from / rule.step_seconds - 1e-9) * rule.step_seconds;; s += rule.step_seconds) {
            size_t start = std::max(first_frame, (size_t)std::lround(s / map.frame_seconds));
            if (start + per_window > end_frame) break;
            starts.push_back(start);
        }
    }

    // A bin's excess in a frame, the strongest within ±tolerance.
    auto excess = [&](size_t f, int c) {
        // Looking at the neighbours keeps a tone that wavers between adjacent bins from counting
        // as interrupted.
        float e = map.At(f, c);
        for (int d = 1; d <= rule.tolerance_bins; d++) {
            if (c - d >= 0) e = std::max(e, map.At(f, c - d));
            if (c + d < map.bins) e = std::max(e, map.At(f, c + d));
        }
        return e;
    };
    // Decided once per frame and bin, so overlapping windows only have to add up the marks.
    std::vector<uint8_t> held(map.frames * map.bins, 0);
    for (size_t f = first_frame; f < end_frame; f++)
        for (int c = 0; c < map.bins; c++) held[f * map.bins + c] = excess(f, c) > rule.excess_db;

    // Starting at -1 lets the first window win even with a count of 0; later ones must beat it
    // strictly, so the earliest of equal windows is kept.
    std::vector<int> count(map.bins), best(map.bins, -1);
    std::vector<size_t> best_start(map.bins, 0);
    for (size_t start : starts) {
        std::fill(count.begin(), count.end(), 0);
        for (size_t f = start; f < start + per_window; f++)
            for (int c = 0; c < map.bins; c++) count[c] += held[f * map.bins + c];
        for (int c = 0; c < map.bins; c++) {
            if (count[c] > best[c]) {
                best[c] = count[c];
                best_start[c] = start;
            }
        }
    }
    std::vector<float> column(per_window);
    for (int c = 0; c < map.bins; c++) {
        lines[c].fraction = (double)best[c] / (double)per_window;
        lines[c].start = (double)best_start[c] * map.frame_seconds;
        for (size_t i = 0; i < per_window; i++) column[i] = excess(best_start[c] + i, c);
        // The median of the best window, which a few loud frames cannot pull up; of 4 values it
        // takes the third smallest. The call reorders column, which is refilled for each bin.
        std::nth_element(column.begin(), column.begin() + per_window / 2, column.end());
        lines[c].excess_db = column[per_window / 2];
    }
    return lines;
}

// The largest fraction wins, then the higher median excess, then the lower bin. A map without bins
// gives a default ToneLine.
ToneLine WorstToneLine(const ToneExcessMap& map, const ToneRule& rule, double from, double to)
{
    std::vector<ToneLine> lines = ToneLinesByBin(map, rule, from, to);
    ToneLine worst;
    for (size_t i = 0; i < lines.size(); i++)
        if (i == 0 || lines[i].fraction > worst.fraction ||
            (lines[i].fraction == worst.fraction && lines[i].excess_db > worst.excess_db))
            worst = lines[i];
    return worst;
}

// Averaging keeps the mix within full scale; sound in opposite phase on the two channels cancels
// out. An odd last sample is dropped.
std::vector<float> MonoMix(const std::vector<float>& stereo)
{
    std::vector<float> mono(stereo.size() / 2);
    for (size_t i = 0; i < mono.size(); i++) mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    return mono;
}
