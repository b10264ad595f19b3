// The OSC server: one UDP socket bound to the address the command line
// names (127.0.0.1 unless told otherwise), read without waiting from the
// main thread, and the clients that subscribed to the show's messages.
// liblo encodes and decodes the messages; the socket is ours, so that the
// address it listens on is the one asked for and neither reading nor
// sending ever waits.
#pragma once

#include <sys/socket.h>

#include <map>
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

// The lines of refused packets, written on the main thread, stay few
// whatever comes in: a refusal is written when its address had none written
// in the last second and fewer than OSC_LOG_LINES lines were written in the
// current second (a window that starts with its first line); the others are
// counted and OscTakeLeftOut hands the count on, once a second, for one
// summary line. At most OSC_LOG_ADDRESSES addresses are remembered (the
// oldest make room), so ever new addresses do not grow the table.
enum {
    OSC_LOG_LINES = 4,
    OSC_LOG_ADDRESSES = 64,
};

struct OscRefusalLog {
    std::map<std::string, double> last_logged;   // address: when its last line was written
    double window_start_ms = -1e18;              // when the current second's first line was written
    int window_lines = 0;
    long left_out = 0;                           // refusals not written since the last summary
    double last_summary_ms = -1e18;
};

// Whether a refusal for this address may be written now (now_ms on the
// steady clock); when not, it is counted as left out.
bool OscMayLog(OscRefusalLog* log, const std::string& address, double now_ms);
// The refusals left out since the last summary, at most once a second;
// 0 when there are none or the last summary is less than a second old.
long OscTakeLeftOut(OscRefusalLog* log, double now_ms);
