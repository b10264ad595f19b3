// The playback clock of one stream: turns the moments at which the device
// takes blocks of sound into a position that moves smoothly with a steady
// clock.
//
// The device takes sound in blocks (about 23 ms each) at moments that
// jitter by a few milliseconds. The sound of a block is taken to be heard from
// the moment the block is handed over, at the stream's byte rate, so the
// device's position at time t is
//
//     block_start + min((t - block_time) * rate, block_bytes)
//
// Read as it is, that position stalls when a block comes late and jumps when
// one comes early (or when the device takes two blocks at once). The
// reported position therefore runs at between 0.5 and 1.5 times real time
// towards it: a jump is spread over twice its length, a stall slows the
// clock instead of freezing it where possible. It never goes back, never
// passes the end of what the device has taken, and snaps to the device's
// position when the two are more than SNAP_SECONDS apart (after a stall of
// the process, say), going forward only.
//
// Times are seconds of a steady clock; positions are bytes. Pure
// arithmetic: the caller supplies the time and guards the record.
#pragma once

#include <cstdint>

struct playback_clock {
    double bytes_per_second = 176400.0;
    uint32_t frame_bytes = 4;     // positions are reported in whole sample frames
    // The last block the device took: its first byte, its size, and when.
    double block_start = 0.0;
    double block_bytes = 0.0;
    double block_time = 0.0;
    // The position last reported, and when.
    double reported = 0.0;
    double reported_time = 0.0;
};

// Past this distance from the device the clock jumps rather than slews.
constexpr double PLAYBACK_CLOCK_SNAP_SECONDS = 0.1;

// Restarts the clock at position (a start of playback or a seek); it stays
// there until the device takes the first block.
void playback_clock_reset(playback_clock* clock, uint64_t position, double now);

// The device took bytes of sound starting at start, at time now.
void playback_clock_block(playback_clock* clock, uint64_t start, uint64_t bytes, double now);

// The position at time now, in bytes: never less than the last one reported.
uint64_t playback_clock_read(playback_clock* clock, double now);
