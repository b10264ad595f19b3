/*
 * Plays the far end of OSC over loopback UDP and of MIDI Time Code. An OscSocket binds itself on
 * construction and turns each reply into text. A TimecodeSender's thread derives both the due time
 * and the fields of each message from a running count of quarter frames, and Now() reads the same
 * time line from base_ms and base_seconds, which Start sets before the thread exists.
 */
#include "tests/support/live_peers.h"

#include <RtMidi.h>
#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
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
    // Port 0 lets the kernel pick a free one; getsockname then reads back which it was.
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
    // One byte is held back, so the zeroed buffer ends in a NUL whatever arrives.
    ssize_t n = recv(fd, buffer, sizeof buffer - 1, 0);
    if (n <= 0) return "";
    int result = 0;
    lo_message m = lo_message_deserialise(buffer, (size_t)n, &result);
    if (!m) return "malformed";
    // An OSC message begins with its NUL-terminated path, so the raw buffer read as a C string is
    // just the path.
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

double PeerFramesPerSecond(int rate)
{
    const double fps[4] = {24.0, 25.0, 30000.0 / 1001.0, 30.0};
    return fps[rate & 3];
}

// Frame numbers are counted 30 a second at 29.97 drop-frame; 18 numbers
// are skipped every ten minutes (17982 frames), 2 in each minute after the
// first of them (1798 frames).
void PeerTimecodeOfFrame(long n, int rate, int fields[4])
{
    int nominal = rate == 0 ? 24 : rate == 1 ? 25 : 30;
    if (rate == 2) {
        long tens = n / 17982, rest = n % 17982;
        n += 18 * tens + (rest > 1 ? 2 * ((rest - 2) / 1798) : 0);
    }
    fields[3] = (int)(n % nominal);
    fields[2] = (int)(n / nominal % 60);
    fields[1] = (int)(n / (nominal * 60) % 60);
    fields[0] = (int)(n / (nominal * 3600L) % 24);
}

// Drops two numbers a minute except in each tenth: 0:01:00 frame 2 at rate 2 is 1802 - 2 * (1 - 0)
// = 1800, which PeerTimecodeOfFrame turns back into the same fields.
long PeerFrameOfTimecode(const int fields[4], int rate)
{
    int nominal = rate == 0 ? 24 : rate == 1 ? 25 : 30;
    long minutes = fields[0] * 60L + fields[1];
    long n = (minutes * 60 + fields[2]) * nominal + fields[3];
    if (rate == 2) n -= 2 * (minutes - minutes / 10);
    return n;
}

void TimecodeSender::Start(double tc_ms)
{
    // Joins an earlier thread first: assigning to a std::thread that is still joinable ends the
    // program.
    Stop();
    double fps = PeerFramesPerSecond(rate);
    // The small addend keeps a time right on a frame's start from rounding into the frame before.
    // At 25 fps, 1050 ms gives 26.25, so frame 26 and a base_ms of 1040.
    long first = (long)std::floor(tc_ms * fps / 1000.0 + 1e-9);
    base_ms = first * 1000.0 / fps;
    base_seconds = PeerNowSeconds();
    running = true;
    thread = std::thread([this, first, fps] {
        // Written out here rather than with the program's encoder, so that
        // the decoder is tested against another reading of the format.
        for (long q = 0; running; q++) {
            // Counted from the base and not from the last wake-up, so late wake-ups don't add up;
            // a due time already past sleeps not at all.
            double due = base_seconds + q / (4.0 * fps);
            std::this_thread::sleep_for(std::chrono::duration<double>(due - PeerNowSeconds()));
            int piece = (int)(q % 8);
            int tc[4];
            // All eight pieces describe the frame at which piece 0 fell, so the frame moves on by
            // two each round: q = 13 is piece 5 of first + 2.
            PeerTimecodeOfFrame(first + (q - piece) / 4, rate, tc);
            int h = tc[0], m = tc[1], s = tc[2], f = tc[3];
            // Low nibble before high for each field; the last also carries the rate above the
            // hour's top bit. 23 h at rate 1 gives 1 | 2 = 3, sent as 0x73.
            const int nibbles[8] = {f & 15, f >> 4, s & 15, s >> 4, m & 15, m >> 4, h & 15, (h >> 4) | rate << 1};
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
