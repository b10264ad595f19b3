/*
 * Steers a reported position towards the one implied by the last block; a new block leaves the
 * reported pair alone, so only a read or reset moves it.
 */
#include "audio/clock.h"

#include <algorithm>
#include <cmath>

void playback_clock_reset(playback_clock* clock, uint64_t position, double now)
{
    clock->block_start = (double)position;
    // An empty block puts the device's end at position, which holds reads there.
    clock->block_bytes = 0.0;
    clock->block_time = now;
    clock->reported = (double)position;
    clock->reported_time = now;
}

void playback_clock_block(playback_clock* clock, uint64_t start, uint64_t bytes, double now)
{
    clock->block_start = (double)start;
    clock->block_bytes = (double)bytes;
    clock->block_time = now;
}

uint64_t playback_clock_read(playback_clock* clock, double now)
{
    double rate = clock->bytes_per_second;
    double into_block = std::clamp((now - clock->block_time) * rate, 0.0, clock->block_bytes);
    double device = clock->block_start + into_block;
    double device_end = clock->block_start + clock->block_bytes;

    double dt = std::max(0.0, now - clock->reported_time);
    double predicted = clock->reported + dt * rate;
    double next;
    if (std::fabs(device - predicted) > PLAYBACK_CLOCK_SNAP_SECONDS * rate) {
        next = device;
    } else {
        // For 10 ms since the last read at 176400 bytes per second, predicted advances 1764 and
        // slack is 882, allowing 882 to 2646 bytes.
        double slack = 0.5 * dt * rate;
        next = std::clamp(device, predicted - slack, predicted + slack);
    }
    // Not past what the device has, and never backwards (the order matters:
    // a position already reported stays reported).
    next = std::min(next, device_end);
    next = std::max(next, clock->reported);

    // Stored before rounding down, so frequent reads do not each lose part of a frame.
    clock->reported = next;
    clock->reported_time = now;
    uint64_t bytes = (uint64_t)next;
    return bytes - bytes % clock->frame_bytes;
}
