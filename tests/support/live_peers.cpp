#include "tests/support/live_peers.h"

#include <RtMidi.h>
#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

double PeerNowSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

static sockaddr_in Loopback(int port)
{
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)port);
    return a;
}

OscSocket::OscSocket()
{
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Loopback(0);
    bind(fd, (sockaddr*)&a, sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, (sockaddr*)&a, &n);
    port = ntohs(a.sin_port);
}

OscSocket::~OscSocket()
{
    close(fd);
}

void OscSocket::Send(int to_port, const std::vector<char>& packet)
{
    sockaddr_in a = Loopback(to_port);
    sendto(fd, packet.data(), packet.size(), 0, (sockaddr*)&a, sizeof a);
}

// liblo's arguments are 4-byte aligned and lo_arg wants 8: copied out.
template <class T>
static T Arg(const lo_arg* arg)
{
    T value;
    memcpy(&value, (const void*)arg, sizeof value);
    return value;
}

std::string OscSocket::Receive(double seconds)
{
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, (int)(seconds * 1000.0)) != 1) return "";
    char buffer[1024] = {};
    ssize_t n = recv(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return "";
    int result = 0;
    lo_message m = lo_message_deserialise(buffer, (size_t)n, &result);
    if (!m) return "malformed";
    std::string text = buffer;
    const char* types = lo_message_get_types(m);
    lo_arg** argv = lo_message_get_argv(m);
    for (int k = 0; types && types[k]; k++) {
        char value[32];
        if (types[k] == LO_INT32) snprintf(value, sizeof value, " %d", Arg<int32_t>(argv[k]));
        else if (types[k] == LO_FLOAT) snprintf(value, sizeof value, " %.3f", Arg<float>(argv[k]));
        else snprintf(value, sizeof value, " ?");
        text += value;
    }
    lo_message_free(m);
    return text;
}

int FreeUdpPort()
{
    OscSocket probe;
    return probe.port;
}

void TimecodeSender::Start(double tc_ms)
{
    Stop();
    base_ms = tc_ms;
    base_seconds = PeerNowSeconds();
    running = true;
    thread = std::thread([this] {
        // Written out here rather than with the program's encoder, so that
        // the decoder is tested against another reading of the format.
        for (long q = 0; running; q++) {
            double due = base_seconds + q * 0.010;
            std::this_thread::sleep_for(std::chrono::duration<double>(due - PeerNowSeconds()));
            long frame = (long)(base_ms / 40.0) + (q - q % 8) / 4;
            int piece = (int)(q % 8);
            int f = (int)(frame % 25), s = (int)(frame / 25 % 60), m = (int)(frame / 1500 % 60),
                h = (int)(frame / 90000 % 24);
            const int nibbles[8] = {f & 15, f >> 4, s & 15, s >> 4, m & 15, m >> 4, h & 15, (h >> 4) | 1 << 1};
            std::vector<unsigned char> message = {0xF1, (unsigned char)(piece << 4 | nibbles[piece])};
            out->sendMessage(&message);
        }
    });
}

void TimecodeSender::Stop()
{
    running = false;
    if (thread.joinable()) thread.join();
}

double TimecodeSender::Now() const
{
    return base_ms + (PeerNowSeconds() - base_seconds) * 1000.0;
}
