// The steady-tone measure (tools/lib/tone_lines.h) on sounds made here:
// white noise, with and without sines in it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/lib/tone_lines.h"

namespace {

const int RATE = 44100;
const double PI = 3.14159265358979323846;

// Seconds of white noise (deterministic), ±0.1.
std::vector<float> Noise(double seconds)
{
    std::vector<float> x((size_t)(seconds * RATE));
    uint32_t state = 12345;
    for (float& v : x) {
        state = state * 1664525u + 1013904223u;
        v = (float)(0.2 * ((double)(state >> 8) / 16777216.0 - 0.5));
    }
    return x;
}

// Adds a sine from `on` to `off` seconds. At 0.03 it stands some 25 dB
// above the noise around it.
void AddSine(std::vector<float>* x, double hz, double on, double off, double amplitude = 0.03)
{
    for (size_t i = (size_t)(on * RATE); i < (size_t)(off * RATE) && i < x->size(); i++)
        (*x)[i] += (float)(amplitude * std::sin(2.0 * PI * hz * (double)i / RATE));
}

TEST(ToneLines, TheWorstWindowCountsTheFramesWhereASteadyToneStandsOut)
{
    struct Case {
        const char* name;
        double hz, on, off;  // a sine, or none when hz is 0
        double fraction;     // the worst window's, within 0.02
    } cases[] = {
        {"noise alone", 0.0, 0.0, 0.0, 0.0},
        {"a steady tone", 5000.0, 0.0, 20.0, 1.0},
        // The first window holds 7 s of it: 35 of its 50 frames.
        {"a tone for 7 s", 5000.0, 0.0, 7.0, 0.7},
        {"a tone under the band", 2000.0, 0.0, 20.0, 0.0},
        {"a tone over the band", 17000.0, 0.0, 20.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> x = Noise(20.0);
        if (c.hz > 0.0) AddSine(&x, c.hz, c.on, c.off);
        ToneLine worst = WorstToneLine(MeasureToneExcess(x, RATE));
        EXPECT_NEAR(worst.fraction, c.fraction, 0.02);
        if (c.fraction > 0.5) {
            EXPECT_NEAR(worst.hz, c.hz, 3.0);
            EXPECT_NEAR(worst.start, 0.0, 1e-9);
            EXPECT_GT(worst.excess_db, 20.0);
        }
    }
}

// A stretch limits the windows to it; one shorter than a window is one.
TEST(ToneLines, AStretchCountsOnlyItsOwnFrames)
{
    std::vector<float> x = Noise(30.0);
    AddSine(&x, 4000.0, 0.0, 12.0);
    EXPECT_NEAR(WorstToneLine(MeasureToneExcess(x, RATE), ToneRule(), 15.0, 30.0).fraction, 0.0, 0.02);
    ToneExcessMap map = MeasureToneExcess(x, RATE);
    // 8-14 s: six seconds, four of them with the tone.
    ToneLine short_stretch = WorstToneLine(map, ToneRule(), 8.0, 14.0);
    EXPECT_NEAR(short_stretch.fraction, 4.0 / 6.0, 0.02);
    EXPECT_NEAR(short_stretch.start, 8.0, 1e-9);
}

}  // namespace
