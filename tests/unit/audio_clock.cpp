// The playback clock against simulated devices: blocks taken on time, with
// jitter, in bursts, after a stall, and at the end of a stream. The clock is
// read every millisecond like the show's logic step reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "audio/clock.h"

namespace {

const double RATE = 176400.0;           // bytes per second, 44100 Hz stereo 16-bit
const double BLOCK_BYTES = 1024 * 4.0;  // one device block
const double BLOCK_SECONDS = BLOCK_BYTES / RATE;

struct Block {
    double time;
    uint64_t start;
    uint64_t bytes;
};

struct Trace {
    double largest_step_ms = 0.0;
    int decreases = 0;
    double worst_lag_ms = 0.0;   // how far the clock fell behind the device's own position
    double worst_lead_ms = 0.0;  // how far it ran ahead of it
    uint64_t last = 0;
};

// Replays the blocks and reads the clock every millisecond from 0 to `until`.
Trace ReplayBlocks(const std::vector<Block>& blocks, double until)
{
    playback_clock clock;
    clock.bytes_per_second = RATE;
    playback_clock_reset(&clock, 0, 0.0);
    Trace trace;
    size_t next = 0;
    uint64_t previous = 0;
    for (int ms = 1; ms <= (int)(until * 1000); ms++) {
        double now = ms / 1000.0;
        while (next < blocks.size() && blocks[next].time <= now) {
            playback_clock_block(&clock, blocks[next].start, blocks[next].bytes, blocks[next].time);
            next++;
        }
        uint64_t pos = playback_clock_read(&clock, now);
        EXPECT_EQ(pos % 4, 0u);
        if (pos < previous) trace.decreases++;
        double step_ms = ((double)pos - (double)previous) / RATE * 1000.0;
        trace.largest_step_ms = std::max(trace.largest_step_ms, step_ms);
        if (next > 0) {
            const Block& b = blocks[next - 1];
            double device = b.start + std::clamp((now - b.time) * RATE, 0.0, (double)b.bytes);
            double diff_ms = ((double)pos - device) / RATE * 1000.0;
            trace.worst_lag_ms = std::max(trace.worst_lag_ms, -diff_ms);
            trace.worst_lead_ms = std::max(trace.worst_lead_ms, diff_ms);
        }
        previous = pos;
    }
    trace.last = previous;
    return trace;
}

// Blocks of a device whose sample clock is exact but whose callbacks jitter
// by up to `jitter` seconds either way.
std::vector<Block> JitteredDevice(double seconds, double jitter, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> offset(-jitter, jitter);
    std::vector<Block> blocks;
    double last = 0.0;
    for (int k = 0; k * BLOCK_SECONDS < seconds; k++) {
        double t = std::max(last, 0.005 + k * BLOCK_SECONDS + offset(random));
        blocks.push_back({t, (uint64_t)(k * BLOCK_BYTES), (uint64_t)BLOCK_BYTES});
        last = t;
    }
    return blocks;
}

TEST(AudioClock, FollowsJitteredDevicesSmoothlyWithoutDrift)
{
    struct Case {
        const char* name;
        double jitter;
    } cases[] = {{"on time", 0.0}, {"1 ms jitter", 0.001}, {"5 ms jitter", 0.005}, {"10 ms jitter", 0.010}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Block> blocks = JitteredDevice(10.0, c.jitter, 7);
        Trace trace = ReplayBlocks(blocks, 10.0);
        EXPECT_EQ(trace.decreases, 0);
        // Real time at most 1.5 times over, plus rounding to whole frames.
        EXPECT_LE(trace.largest_step_ms, 1.55);
        // Never more than a block behind or ahead of where the device is.
        EXPECT_LE(trace.worst_lag_ms, BLOCK_SECONDS * 1000 + 2.0 * c.jitter * 1000 + 1.0);
        EXPECT_LE(trace.worst_lead_ms, 1.0);
        // No drift: at the end it is where the device is, within a block.
        double expected = (10.0 - 0.005) * RATE;
        EXPECT_NEAR((double)trace.last, expected, BLOCK_BYTES + 2.0 * c.jitter * RATE);
    }
}

TEST(AudioClock, SpreadsABurstOfBlocksInsteadOfJumping)
{
    // The device takes three blocks at once at the start, then one per period.
    std::vector<Block> blocks;
    for (int k = 0; k < 3; k++) blocks.push_back({0.001, (uint64_t)(k * BLOCK_BYTES), (uint64_t)BLOCK_BYTES});
    for (int k = 3; k < 100; k++)
        blocks.push_back({0.001 + (k - 2) * BLOCK_SECONDS, (uint64_t)(k * BLOCK_BYTES), (uint64_t)BLOCK_BYTES});
    Trace trace = ReplayBlocks(blocks, 2.0);
    EXPECT_EQ(trace.decreases, 0);
    EXPECT_LE(trace.largest_step_ms, 1.55);
}

TEST(AudioClock, HoldsThroughAStallAndSnapsForwardAfterIt)
{
    // On time for 1 s, then the device stalls for 300 ms and resumes 300 ms
    // further on (the sound it missed is gone).
    std::vector<Block> blocks;
    int k = 0;
    for (; k * BLOCK_SECONDS < 1.0; k++)
        blocks.push_back({k * BLOCK_SECONDS, (uint64_t)(k * BLOCK_BYTES), (uint64_t)BLOCK_BYTES});
    uint64_t resume_at = (uint64_t)((k * BLOCK_SECONDS + 0.3) * RATE) / 4 * 4;
    double resume_time = k * BLOCK_SECONDS + 0.3;
    for (int j = 0; j < 20; j++)
        blocks.push_back({resume_time + j * BLOCK_SECONDS, resume_at + (uint64_t)(j * BLOCK_BYTES),
                          (uint64_t)BLOCK_BYTES});
    Trace trace = ReplayBlocks(blocks, resume_time + 0.2);
    EXPECT_EQ(trace.decreases, 0);
    EXPECT_LE(trace.worst_lead_ms, 1.0);  // it never ran past what the device had
    EXPECT_NEAR((double)trace.last, resume_at + 0.2 * RATE, BLOCK_BYTES);
}

TEST(AudioClock, StopsExactlyAtTheEndOfTheLastBlock)
{
    // A stream of 10 full blocks and a short last one.
    std::vector<Block> blocks;
    for (int k = 0; k < 10; k++)
        blocks.push_back({k * BLOCK_SECONDS, (uint64_t)(k * BLOCK_BYTES), (uint64_t)BLOCK_BYTES});
    uint64_t end = (uint64_t)(10 * BLOCK_BYTES) + 400;
    blocks.push_back({10 * BLOCK_SECONDS, (uint64_t)(10 * BLOCK_BYTES), 400});
    Trace trace = ReplayBlocks(blocks, 1.0);
    EXPECT_EQ(trace.decreases, 0);
    EXPECT_EQ(trace.last, end);
}

TEST(AudioClock, ReadsFarApartStillLandOnTheDevicePosition)
{
    playback_clock clock;
    clock.bytes_per_second = RATE;
    playback_clock_reset(&clock, 4000, 0.0);
    EXPECT_EQ(playback_clock_read(&clock, 0.5), 4000u);  // no block yet: it waits at the start
    playback_clock_block(&clock, 4000, 176400, 1.0);
    EXPECT_EQ(playback_clock_read(&clock, 1.0), 4000u);
    EXPECT_EQ(playback_clock_read(&clock, 1.25), 4000u + 44100u);
    EXPECT_EQ(playback_clock_read(&clock, 3.0), 4000u + 176400u);  // past the block: its end
}

}  // namespace
