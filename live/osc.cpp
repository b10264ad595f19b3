/*
 * Owns one non-blocking UDP socket and a list of subscriber addresses, both file-level variables,
 * and moves OSC packets through them. OscListen has to succeed before OscReceive yields anything
 * or a sender reaches the network, and OscClose drops the socket and the subscribers together.
 * OscReceive hands out raw bytes with the sender's address, which OscSubscribe can turn into a
 * list entry; outgoing messages are built with liblo and serialised once for the whole list. The
 * refusal log at the end shares none of this state and works only on the struct and clock value
 * passed in. Nothing here locks, so the calls belong on one thread.
 */
#include "live/osc.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// -1 means not listening.
static int osc_socket = -1;
static std::vector<OscPeer> subscribers;

bool OscListen(const std::string& bind, int port, std::string* error)
{
    sockaddr_storage address = {};
    socklen_t length = 0;
    auto* v4 = (sockaddr_in*)&address;
    auto* v6 = (sockaddr_in6*)&address;
    // Both pointers view the same zeroed storage, and the parse that succeeds decides family and
    // length. inet_pton takes no host names, so "localhost" ends in the error branch.
    if (inet_pton(AF_INET, bind.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons((uint16_t)port);
        length = sizeof *v4;
    } else if (inet_pton(AF_INET6, bind.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons((uint16_t)port);
        length = sizeof *v6;
    } else {
        *error = "--osc-bind " + bind + ": not a numeric address";
        return false;
    }
    int fd = socket(address.ss_family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // The :: is needed because the parameter bind hides the function. When socket fails, bind is
    // not tried, so errno belongs to the call that failed.
    if (fd < 0 || ::bind(fd, (sockaddr*)&address, length) != 0) {
        *error = "--osc " + std::to_string(port) + ": cannot listen on " + bind + " port " + std::to_string(port) +
                 ": " + strerror(errno);
        // Closed only after the text is built, because close may change errno.
        if (fd >= 0) close(fd);
        return false;
    }
    osc_socket = fd;
    return true;
}

void OscClose()
{
    if (osc_socket >= 0) close(osc_socket);
    osc_socket = -1;
    subscribers.clear();
}

bool OscListening()
{
    return osc_socket >= 0;
}

int OscBoundPort()
{
    sockaddr_storage address = {};
    socklen_t length = sizeof address;
    // Asking the system instead of remembering the argument gives the real port after a bind to
    // port 0. A result of 0 means there is no bound socket.
    if (osc_socket < 0 || getsockname(osc_socket, (sockaddr*)&address, &length) != 0) return 0;
    if (address.ss_family == AF_INET) return ntohs(((sockaddr_in*)&address)->sin_port);
    return ntohs(((sockaddr_in6*)&address)->sin6_port);
}

bool OscReceive(std::vector<char>* packet, OscPeer* from)
{
    if (osc_socket < 0) return false;
    // Back to full size on each call, because a previous packet shrank the vector to its own
    // length.
    packet->resize(OSC_MAX_PACKET);
    // recvfrom reads this as the room available and replaces it with the size of the sender's
    // address.
    from->length = sizeof from->address;
    for (;;) {
        // With MSG_TRUNC the result is the datagram's full length even when only part of it fits:
        // a 5000-byte packet gives 5000 against the 4096-byte buffer and is skipped.
        ssize_t got = recvfrom(osc_socket, packet->data(), packet->size(), MSG_DONTWAIT | MSG_TRUNC,
                               (sockaddr*)&from->address, &from->length);
        if (got < 0) return false;
        // Larger than any message the show takes: read it away and go on.
        if ((size_t)got > packet->size()) continue;
        packet->resize((size_t)got);
        return true;
    }
}

// IPv6 hosts get no brackets, so ::1 at port 9000 reads "::1:9000"; another address family gives
// "?:0".
std::string OscPeerText(const OscPeer& peer)
{
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (peer.address.ss_family == AF_INET) {
        auto* v4 = (const sockaddr_in*)&peer.address;
        inet_ntop(AF_INET, &v4->sin_addr, host, sizeof host);
        port = ntohs(v4->sin_port);
    } else if (peer.address.ss_family == AF_INET6) {
        auto* v6 = (const sockaddr_in6*)&peer.address;
        inet_ntop(AF_INET6, &v6->sin6_addr, host, sizeof host);
        port = ntohs(v6->sin6_port);
    }
    return std::string(host) + ":" + std::to_string(port);
}

// The peer's host at port (0: its own port).
static OscPeer AtPort(const OscPeer& peer, int port)
{
    OscPeer to = peer;
    if (port == 0) return to;
    if (to.address.ss_family == AF_INET) ((sockaddr_in*)&to.address)->sin_port = htons((uint16_t)port);
    if (to.address.ss_family == AF_INET6) ((sockaddr_in6*)&to.address)->sin6_port = htons((uint16_t)port);
    return to;
}

static bool SamePeer(const OscPeer& a, const OscPeer& b)
{
    // Raw bytes are compared, so the port counts too: two ports on one host are two subscribers.
    return a.length == b.length && memcmp(&a.address, &b.address, a.length) == 0;
}

bool OscSubscribe(const OscPeer& peer, int port)
{
    OscPeer to = AtPort(peer, port);
    // Duplicates are looked for before the limit is tested, so a client that subscribes again
    // succeeds even when the list is full.
    for (const OscPeer& s : subscribers)
        if (SamePeer(s, to)) return true;
    if (subscribers.size() >= OSC_MAX_SUBSCRIBERS) return false;
    subscribers.push_back(to);
    return true;
}

bool OscUnsubscribe(const OscPeer& peer, int port)
{
    // The port must resolve to the one subscribed with, or no entry matches.
    OscPeer to = AtPort(peer, port);
    for (size_t i = 0; i < subscribers.size(); i++)
        if (SamePeer(subscribers[i], to)) {
            // OscSubscribe admits no duplicates, so removing one entry is enough.
            subscribers.erase(subscribers.begin() + (long)i);
            return true;
        }
    return false;
}

int OscSubscriberCount()
{
    return (int)subscribers.size();
}

// Sends one message to every subscriber and frees it.
static void SendToAll(const char* path, lo_message message)
{
    if (!subscribers.empty() && osc_socket >= 0) {
        size_t size = 0;
        // Given a null target, liblo allocates the buffer, which is freed below.
        void* data = lo_message_serialise(message, path, nullptr, &size);
        if (data) {
            // Send results are ignored, so one unreachable subscriber does not keep the others
            // from being served.
            for (const OscPeer& s : subscribers)
                sendto(osc_socket, data, size, MSG_DONTWAIT | MSG_NOSIGNAL, (const sockaddr*)&s.address, s.length);
            free(data);
        }
    }
    lo_message_free(message);
}

void OscSendScene(int scene)
{
    if (subscribers.empty()) return;
    lo_message m = lo_message_new();
    lo_message_add_int32(m, scene);
    SendToAll("/vornak/scene", m);
}

void OscSendAccent(int slot, int value)
{
    if (subscribers.empty()) return;
    lo_message m = lo_message_new();
    lo_message_add_int32(m, slot);
    lo_message_add_int32(m, value);
    SendToAll("/vornak/accent", m);
}

void OscSendTime(double seconds)
{
    if (subscribers.empty()) return;
    lo_message m = lo_message_new();
    // Narrowed to a 32-bit float, which near 300 seconds still resolves about 0.00003 seconds.
    lo_message_add_float(m, (float)seconds);
    SendToAll("/vornak/time", m);
}

// Remembers when address was last written; the oldest address makes room.
static void NoteLogged(OscRefusalLog* log, const std::string& address, double now_ms)
{
    auto& last = log->last_logged;
    // Only a new address needs room; a known one just has its time replaced.
    if (last.size() >= OSC_LOG_ADDRESSES && last.find(address) == last.end()) {
        auto oldest = last.begin();
        for (auto e = last.begin(); e != last.end(); ++e)
            if (e->second < oldest->second) oldest = e;
        last.erase(oldest);
    }
    last[address] = now_ms;
}

bool OscMayLog(OscRefusalLog* log, const std::string& address, double now_ms)
{
    auto it = log->last_logged.find(address);
    // An address last written at 5000 ms is quiet again at 6000, not at 5999.
    bool address_quiet = it == log->last_logged.end() || now_ms - it->second >= 1000.0;
    if (now_ms - log->window_start_ms >= 1000.0) {
        log->window_start_ms = now_ms;
        log->window_lines = 0;
    }
    // Five new addresses within one window give four lines and one count. A refusal held back does
    // not renew the address's time, so a constant sender still gets a line about once a second.
    if (!address_quiet || log->window_lines >= OSC_LOG_LINES) {
        log->left_out++;
        return false;
    }
    log->window_lines++;
    NoteLogged(log, address, now_ms);
    return true;
}

long OscTakeLeftOut(OscRefusalLog* log, double now_ms)
{
    // Returning 0 changes nothing, so the count keeps growing: after a summary at 5000 ms,
    // refusals from 5400 are handed over by the first call from 6000 on.
    if (log->left_out == 0 || now_ms - log->last_summary_ms < 1000.0) return 0;
    long count = log->left_out;
    log->left_out = 0;
    log->last_summary_ms = now_ms;
    return count;
}
