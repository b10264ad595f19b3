// The other ends of the live layer, for its tests and its benchmark: a UDP
// socket on 127.0.0.1 that sends OSC packets and reads what comes back (as
// text, decoded by liblo), and a MIDI Time Code sender at any of its rates.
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

// MIDI Time Code from its own thread: quarter frames on a steady beat (four
// a frame: one every 10 ms at 25 fps), from a timecode time on, until
// stopped. The rate is an MTC rate code: 0 (24), 1 (25, the default),
// 2 (29.97 drop-frame) or 3 (30).
struct TimecodeSender {
    RtMidiOut* out = nullptr;
    int rate = 1;
    std::thread thread;
    std::atomic<bool> running{false};
    double base_ms = 0.0;        // the timecode time at base_seconds: the start of a frame
    double base_seconds = 0.0;   // steady clock

    ~TimecodeSender() { Stop(); }
    // Starts at the frame that tc_ms falls in.
    void Start(double tc_ms);
    void Stop();
    // The timecode's time now, in ms.
    double Now() const;
};

// Frames per second of an MTC rate code.
double PeerFramesPerSecond(int rate);
// Hours, minutes, seconds and frames of frame number n at a rate code (at
// 29.97 drop-frame, the numbers 0 and 1 of every minute but each tenth are
// skipped), and back.
void PeerTimecodeOfFrame(long n, int rate, int fields[4]);
long PeerFrameOfTimecode(const int fields[4], int rate);
