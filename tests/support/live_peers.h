// The other ends of the live layer, for its tests and its benchmark: a UDP
// socket on 127.0.0.1 that sends OSC packets and reads what comes back (as
// text, decoded by liblo), and a MIDI Time Code sender at 25 fps.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class RtMidiOut;

// Steady clock in seconds.
double PeerNowSeconds();

struct OscSocket {
    int fd = -1;
    int port = 0;   // the port it is bound to on 127.0.0.1

    OscSocket();
    ~OscSocket();
    OscSocket(const OscSocket&) = delete;
    OscSocket& operator=(const OscSocket&) = delete;

    void Send(int to_port, const std::vector<char>& packet);
    // The next message received within seconds as "path arg arg" (int32 as
    // %d, float as %.3f, other types as ?); "malformed" for a packet liblo
    // cannot read; empty when nothing came.
    std::string Receive(double seconds);
};

// A UDP port on 127.0.0.1 that was free a moment ago.
int FreeUdpPort();

// MIDI Time Code at 25 fps from its own thread: quarter frames on a steady
// beat (one every 10 ms), from a timecode time on, until stopped.
struct TimecodeSender {
    RtMidiOut* out = nullptr;
    std::thread thread;
    std::atomic<bool> running{false};
    double base_ms = 0.0;        // the timecode time at base_seconds
    double base_seconds = 0.0;   // steady clock

    ~TimecodeSender() { Stop(); }
    void Start(double tc_ms);
    void Stop();
    // The timecode's time now, in ms.
    double Now() const;
};
