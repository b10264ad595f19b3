/*
 * Carries messages between two threads as three 64-bit atomic words per cell. LiveRingPush puts
 * message number n, counted from 0, into cell n % 1024 and then publishes it; LiveRingPop follows
 * with its own count and accepts a cell only if its sequence is n + 1. Pack and Unpack must stay
 * mirror images.
 */
#include "live/ring.h"

#include <cstring>

static void Pack(const LiveMessage& m, uint64_t words[3])
{
    // Zeroed so that the five unused bytes have a defined value.
    unsigned char bytes[16] = {};
    memcpy(bytes, m.bytes, sizeof m.bytes);
    bytes[10] = m.size;
    memcpy(&words[0], bytes, 8);
    memcpy(&words[1], bytes + 8, 8);
    memcpy(&words[2], &m.arrived_ms, 8);
}

static void Unpack(const uint64_t words[3], LiveMessage* m)
{
    unsigned char bytes[16];
    memcpy(bytes, &words[0], 8);
    memcpy(bytes + 8, &words[1], 8);
    memcpy(m->bytes, bytes, sizeof m->bytes);
    m->size = bytes[10];
    memcpy(&m->arrived_ms, &words[2], 8);
}

void LiveRingPush(LiveRing* ring, const LiveMessage& message)
{
    uint64_t n = ring->written.load(std::memory_order_relaxed);
    LiveRing::Cell& cell = ring->cells[n % LIVE_RING_SIZE];
    uint64_t words[3];
    Pack(message, words);
    cell.sequence.store(0, std::memory_order_relaxed);
    // Keeps the 0 ahead of the words: a consumer that reads a new word then also sees the sequence
    // changed.
    std::atomic_thread_fence(std::memory_order_release);
    for (int i = 0; i < 3; i++) cell.words[i].store(words[i], std::memory_order_relaxed);
    cell.sequence.store(n + 1, std::memory_order_release);
    ring->written.store(n + 1, std::memory_order_release);
}

bool LiveRingPop(LiveRing* ring, LiveMessage* message, uint64_t* lost)
{
    for (;;) {
        uint64_t written = ring->written.load(std::memory_order_acquire);
        if (ring->read == written) return false;
        if (written - ring->read > LIVE_RING_SIZE) {
            // With 1030 written and 2 read, 1028 exceeds 1024, so 4 are skipped and reading
            // resumes at message 6.
            uint64_t skip = written - LIVE_RING_SIZE - ring->read;
            ring->read += skip;
            ring->dropped += skip;
            *lost += skip;
        }
        uint64_t n = ring->read;
        LiveRing::Cell& cell = ring->cells[n % LIVE_RING_SIZE];
        uint64_t before = cell.sequence.load(std::memory_order_acquire);
        uint64_t words[3];
        for (int i = 0; i < 3; i++) words[i] = cell.words[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        uint64_t after = cell.sequence.load(std::memory_order_relaxed);
        // A cell reused one lap later holds n + 1025, so it fails this test.
        if (before == n + 1 && after == n + 1) {
            Unpack(words, message);
            ring->read = n + 1;
            return true;
        }
        // Overwritten (or being overwritten) by a message a lap later: this
        // one is lost; look again from the oldest still there.
        ring->read = n + 1;
        ring->dropped += 1;
        *lost += 1;
    }
}
