// A real JACK server for one test: jackd with its dummy backend (no sound
// card), started and stopped by the test, under a server name of its own so
// that tests running side by side never share one. JACK clients pick the
// server from JACK_DEFAULT_SERVER: UseJackServer sets it for this process,
// JackEnvironment gives it for a child.
#pragma once

#include <memory>
#include <string>
#include <vector>

class RtMidiOut;

struct JackServer {
    int pid = -1;
    std::string name;
};

// Starts jackd (-d dummy, 48 kHz, period_frames a period) and waits until
// a client can connect, at most 20 s; false with *error otherwise (the
// server is stopped then). The server ends with the test's process even if
// the test is killed.
// period_frames is the dummy backend's period at 48 kHz: the tests take
// 1024 (21 ms), which a loaded machine keeps up with; the latency benchmark
// takes 128 (2.7 ms).
bool StartJackServer(JackServer* server, std::string* error, int period_frames = 1024);
// Stops the server and waits for it; also run by ~ScopedJackServer, so a
// failed test leaves no server behind.
void StopJackServer(JackServer* server);

struct ScopedJackServer {
    JackServer server;
    ~ScopedJackServer() { StopJackServer(&server); }
};

// Makes this process's JACK clients use the server.
void UseJackServer(const JackServer& server);
// "JACK_DEFAULT_SERVER=name", for a child's environment.
std::string JackEnvironment(const JackServer& server);

// A MIDI sender on JACK: RtMidi's own output, with a port of its own
// ("<client>:out") that a receiver connects to. Null with *error on failure.
std::unique_ptr<RtMidiOut> OpenJackSender(const std::string& client, std::string* error);
void SendMidi(RtMidiOut* out, const std::vector<unsigned char>& message);
