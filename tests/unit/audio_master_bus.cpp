// The soundtrack's master bus on made-up signals: the limiter keeps true
// peaks (between samples, too) under its ceiling with one smooth,
// stereo-linked gain that leaves the rest of the signal alone, and the bus
// lands on the loudness it is asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/lib/mastering.h"

namespace {

const int RATE = 44100;
const double PI = 3.14159265358979323846;

double TruePeakDb(const std::vector<float>& left, const std::vector<float>& right)
{
    std::vector<float> frames(left.size() * 2);
    for (size_t i = 0; i < left.size(); i++) {
        frames[i * 2] = left[i];
        frames[i * 2 + 1] = right[i];
    }
    double lufs = 0.0, peak = 0.0;
    EXPECT_TRUE(MeasureLoudness(frames.data(), left.size(), RATE, &lufs, &peak));
    return peak;
}

double Tone(size_t i, double hz, double phase = 0.0)
{
    return std::sin(2.0 * PI * hz * (double)i / RATE + phase);
}

TEST(MasterBus, LimiterHoldsTruePeaksUnderTheCeilingWithOneSmoothGain)
{
    struct Case {
        const char* name;
        double ceiling_db;
        size_t loud_from, loud_to;  // where the signal is over the ceiling
        double (*sample)(size_t);
    } cases[] = {
        // Samples at ±0.707 of peaks that lie between them, at 0 dBTP: a
        // limiter that only looks at samples would leave them 3 dB over.
        {"between samples", -6.0, 0, 4 * RATE, [](size_t i) { return Tone(i, RATE / 4.0, PI / 4.0); }},
        // A quiet tone with a 50 ms burst 12 dB over the ceiling.
        {"burst", -1.0, RATE, RATE + RATE / 20,
         [](size_t i) { return (i >= RATE && i < RATE + RATE / 20 ? 3.5 : 0.2) * Tone(i, 440.0); }},
        // One sample far over full scale in a quiet tone.
        {"click", -1.0, RATE, RATE + 1, [](size_t i) { return i == RATE ? 4.0 : 0.2 * Tone(i, 97.0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> left(4 * RATE), right(4 * RATE);
        for (size_t i = 0; i < left.size(); i++) {
            left[i] = (float)c.sample(i);
            right[i] = 0.5f * left[i];
        }
        const std::vector<float> in = left;
        double reduction = LimitTruePeak(&left, &right, RATE, std::pow(10.0, c.ceiling_db / 20.0), 0.005, 0.1);
        EXPECT_GT(reduction, 2.0);
        EXPECT_LE(TruePeakDb(left, right), c.ceiling_db + 0.05);

        // One gain for both channels, which moves smoothly (a clipper's
        // would jump from sample to sample) and only around the loud part:
        // the look-ahead (5 ms and the interpolation's 8 samples) before it,
        // the release after it; the samples are untouched elsewhere.
        size_t before = c.loud_from > 300 ? c.loud_from - 300 : 0, after = c.loud_to + 2 * RATE;
        double previous = c.loud_from > 0 ? 1.0 : NAN;  // loud from the start: no gain before it
        size_t previous_at = before;
        for (size_t i = 0; i < in.size(); i++) {
            if (i < before || i >= after) {
                ASSERT_EQ(left[i], in[i]) << "sample " << i;
                ASSERT_EQ(right[i], 0.5f * in[i]) << "sample " << i;
                continue;
            }
            if (std::fabs(in[i]) < 0.05f) continue;
            double gain = left[i] / in[i];
            EXPECT_NEAR(right[i] / (0.5 * in[i]), gain, 1e-5) << "sample " << i;
            if (!std::isnan(previous)) {  // at most 1% a sample
                ASSERT_LE(std::fabs(gain - previous), 0.01 * (double)(i - previous_at)) << "sample " << i;
            }
            previous = gain;
            previous_at = i;
        }
    }
}

TEST(MasterBus, MasterReachesTheTargetLoudnessUnderTheCeiling)
{
    // Twenty seconds of a thin pad with a kick-like thump every half second:
    // peaky, so the limiter has work to do. The left channel of the second
    // half is 6 dB louder.
    auto mix = [](std::vector<float>* left, std::vector<float>* right) {
        left->assign(20 * RATE, 0.0f);
        right->assign(20 * RATE, 0.0f);
        for (size_t i = 0; i < left->size(); i++) {
            double t = (double)(i % (RATE / 2)) / RATE;
            double thump = std::exp(-t / 0.15) * std::sin(2.0 * PI * (50.0 * t + 1.5 * (1.0 - std::exp(-t / 0.03))));
            double pad = 0.05 * (Tone(i, 220.0) + Tone(i, 277.2) + Tone(i, 3300.0));
            (*left)[i] = (float)((0.8 * thump + pad) * (i >= left->size() / 2 ? 2.0 : 1.0));
            (*right)[i] = (float)(0.8 * thump + pad);
        }
    };
    for (double target : {-14.0, -20.0}) {
        SCOPED_TRACE(target);
        std::vector<float> left, right;
        mix(&left, &right);
        MasterSettings settings;
        settings.target_lufs = target;
        std::vector<int16_t> pcm;
        MasterResult result;
        std::string error;
        ASSERT_TRUE(MasterMix(&left, &right, RATE, settings, &pcm, &result, &error)) << error;
        ASSERT_EQ(pcm.size(), 2u * 20 * RATE);
        std::vector<float> out(pcm.size());
        for (size_t i = 0; i < pcm.size(); i++) out[i] = pcm[i] / 32768.0f;
        double lufs = 0.0, peak = 0.0;
        ASSERT_TRUE(MeasureLoudness(out.data(), out.size() / 2, RATE, &lufs, &peak));
        EXPECT_NEAR(lufs, target, 0.05);
        EXPECT_NEAR(result.lufs, lufs, 0.01);
        EXPECT_LE(peak, settings.ceiling_dbtp + 0.05);
        if (target == -14.0) {
            EXPECT_GT(result.limiter_max_db, 1.0);
        }
    }

    // Silence stays silence, without a gain search that cannot succeed.
    std::vector<float> left(RATE, 0.0f), right(RATE, 0.0f);
    std::vector<int16_t> pcm;
    ASSERT_TRUE(MasterMix(&left, &right, RATE, MasterSettings(), &pcm, nullptr, nullptr));
    EXPECT_EQ(pcm, std::vector<int16_t>(2 * RATE, 0));
}

}  // namespace
