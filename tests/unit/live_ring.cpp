// The ring that hands MIDI messages from RtMidi's thread to the main
// thread: order, overflow (the oldest go, counted) and a producer racing the
// consumer.
// test-labels: tsan
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "live/ring.h"

namespace {

LiveMessage Numbered(uint32_t n)
{
    LiveMessage m = {};
    m.bytes[0] = 0xB0;
    m.bytes[1] = (unsigned char)(n & 0x7F);
    m.bytes[2] = (unsigned char)(n >> 7 & 0x7F);
    m.bytes[3] = (unsigned char)(n >> 14 & 0xFF);
    m.bytes[4] = (unsigned char)(n >> 22 & 0xFF);
    m.size = 3;
    m.arrived_ms = n * 0.5;
    return m;
}

uint32_t Number(const LiveMessage& m)
{
    return m.bytes[1] | m.bytes[2] << 7 | m.bytes[3] << 14 | (uint32_t)m.bytes[4] << 22;
}

TEST(LiveRing, MessagesComeOutInOrderAndAnOverflowDropsTheOldest)
{
    static LiveRing ring;   // large: not on the stack
    LiveMessage m;
    uint64_t lost = 0;
    EXPECT_FALSE(LiveRingPop(&ring, &m, &lost));
    for (uint32_t n = 0; n < 10; n++) LiveRingPush(&ring, Numbered(n));
    for (uint32_t n = 0; n < 10; n++) {
        ASSERT_TRUE(LiveRingPop(&ring, &m, &lost));
        EXPECT_EQ(Number(m), n);
        EXPECT_EQ(m.size, 3);
        EXPECT_EQ(m.arrived_ms, n * 0.5);
    }
    EXPECT_FALSE(LiveRingPop(&ring, &m, &lost));

    // Five more than it holds: the five oldest are gone, and counted.
    for (uint32_t n = 0; n < LIVE_RING_SIZE + 5; n++) LiveRingPush(&ring, Numbered(1000 + n));
    ASSERT_TRUE(LiveRingPop(&ring, &m, &lost));
    EXPECT_EQ(Number(m), 1005u);
    EXPECT_EQ(lost, 5u);
    uint32_t count = 1;
    while (LiveRingPop(&ring, &m, &lost)) count++;
    EXPECT_EQ(count, (uint32_t)LIVE_RING_SIZE);
    EXPECT_EQ(Number(m), 1000u + LIVE_RING_SIZE + 4);
    EXPECT_EQ(ring.dropped, 5u);
}

// Whether a message is, byte for byte, the one Numbered made.
bool Intact(const LiveMessage& m)
{
    LiveMessage expected = Numbered(Number(m));
    return m.size == expected.size && m.arrived_ms == expected.arrived_ms &&
           std::equal(m.bytes, m.bytes + sizeof m.bytes, expected.bytes);
}

TEST(LiveRing, AProducerRacingTheConsumerLosesNothingItDoesNotCount)
{
    static LiveRing ring;
    const uint32_t total = 300000;
    std::thread producer([] {
        for (uint32_t n = 0; n < total; n++) LiveRingPush(&ring, Numbered(n));
    });
    uint64_t lost = 0, received = 0, out_of_order = 0, damaged = 0;
    int64_t previous = -1;
    LiveMessage m;
    bool done = false;
    while (!done) {
        done = ring.written.load() == total;   // read before the last drain
        while (LiveRingPop(&ring, &m, &lost)) {
            out_of_order += (int64_t)Number(m) <= previous;
            damaged += !Intact(m);
            previous = Number(m);
            // Now and then the consumer falls behind, as a slow frame does.
            if (++received % 20000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    producer.join();
    EXPECT_EQ(out_of_order, 0u);
    EXPECT_EQ(damaged, 0u);
    EXPECT_GT(lost, 0u) << "the producer never lapped the consumer";
    EXPECT_EQ(received + lost, total);
    EXPECT_EQ(previous, (int64_t)total - 1);
}

}  // namespace
