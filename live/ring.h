// A ring that hands MIDI messages from one producer thread (RtMidi's, which
// must never wait) to one consumer, the main thread (which must never wait
// either). Neither side takes a lock.
//
// When the consumer falls behind by more than the ring holds, the producer
// writes over the oldest messages: the newest are what a performer means,
// and a producer that blocked would stall the MIDI driver. The consumer
// notices that it was lapped and counts what it lost. Every cell is guarded
// by a sequence number (written last by the producer, read before and after
// by the consumer), so a cell overwritten while it is read is never used.
#pragma once

#include <atomic>
#include <cstdint>

// One MIDI message of up to 3 bytes (channel messages, MTC quarter frames)
// or a full-frame MTC message (10 bytes, from F0 to F7), and when it arrived.
struct LiveMessage {
    unsigned char bytes[10];
    unsigned char size;
    double arrived_ms;   // steady clock, milliseconds
};

enum { LIVE_RING_SIZE = 1024 };

struct LiveRing {
    struct Cell {
        std::atomic<uint64_t> sequence{0};   // n + 1 once message number n is complete in it; 0 while written
        std::atomic<uint64_t> words[3] = {};  // the message: its 11 bytes, then the time's bits
    };
    Cell cells[LIVE_RING_SIZE];
    std::atomic<uint64_t> written{0};   // messages pushed (producer)
    uint64_t read = 0;                  // messages taken or dropped (consumer)
    uint64_t dropped = 0;               // messages lost to overflow (consumer)
};

// Producer side: never waits; overwrites the oldest message when full.
void LiveRingPush(LiveRing* ring, const LiveMessage& message);
// Consumer side: the oldest message still in the ring. False when empty.
// *lost is increased by the messages that were overwritten before they
// could be taken.
bool LiveRingPop(LiveRing* ring, LiveMessage* message, uint64_t* lost);
