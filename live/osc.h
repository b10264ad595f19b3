// The OSC server: one UDP socket bound to the address the command line
// names (127.0.0.1 unless told otherwise), read without waiting from the
// main thread, and the clients that subscribed to the show's messages.
// liblo encodes and decodes the messages; the socket is ours, so that the
// address it listens on is the one asked for and neither reading nor
// sending ever waits.
#pragma once

#include <sys/socket.h>

#include <string>
#include <vector>

struct OscPeer {
    sockaddr_storage address;
    socklen_t length = 0;
};

enum {
    OSC_MAX_SUBSCRIBERS = 8,
    OSC_PACKETS_PER_POLL = 64,   // a flood waits in the socket for the next frame
    OSC_MAX_PACKET = 4096,
};

// Binds the socket. False with a one-line reason.
bool OscListen(const std::string& bind, int port, std::string* error);
void OscClose();
bool OscListening();
// The port the socket is bound to (port 0 asks the system for a free one).
int OscBoundPort();
// The next waiting packet; false when none is waiting.
bool OscReceive(std::vector<char>* packet, OscPeer* from);
// "127.0.0.1:9000".
std::string OscPeerText(const OscPeer& peer);

// Subscriptions: the peer's host at port (0: the peer's own port). False
// when the list is full (a new subscriber) or the peer is unknown
// (unsubscribing).
bool OscSubscribe(const OscPeer& peer, int port);
bool OscUnsubscribe(const OscPeer& peer, int port);
int OscSubscriberCount();
// To every subscriber, without waiting (a full socket buffer drops it).
void OscSendScene(int scene);
void OscSendAccent(int slot, int value);
void OscSendTime(double seconds);

// Whether a refusal for this address may be logged now: once per address
// per second (now_ms on the steady clock).
bool OscMayLog(const std::string& address, double now_ms);
