// OSC: what each address takes and refuses (packets built by liblo), and
// the server over real loopback UDP: receiving, the bounded subscriber list,
// what subscribers get, and refusals logged once per address per second
// and a few lines a second in all.
#include <gtest/gtest.h>

#include <lo/lo.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "live/osc.h"
#include "live/osc_command.h"
#include "tests/support/live_peers.h"

namespace {

// Tests the OSC parser and the UDP server from the caller's side. Packets built here go through
// ParseOscPacket, and Describe turns the command into text, so one string per table row can stand
// for either a command or a refusal. The server is state behind OscListen and OscClose with no
// handle to pass, so its test listens first, then receives, subscribes and sends, and closes
// before it listens again. The log test needs no socket: it passes made-up times in milliseconds
// to OscMayLog and OscTakeLeftOut, which share one OscRefusalLog.
std::vector<char> Packet(const char* path, const std::function<void(lo_message)>& add)
{
    lo_message m = lo_message_new();
    if (add) add(m);
    size_t size = 0;
    // liblo allocates the buffer and the caller owns it, so the bytes are copied into the vector
    // before free releases them.
    void* data = lo_message_serialise(m, path, nullptr, &size);
    std::vector<char> packet((char*)data, (char*)data + size);
    free(data);
    lo_message_free(m);
    return packet;
}

// Prints only the fields that belong to the command's kind, so a stale value in another field
// cannot fail a comparison.
std::string Describe(const OscCommand& c)
{
    // Indexed by the kind's enum value, so the names must stand in the order of the OSC_
    // constants. A kind added in the middle shifts the names after it, and one added at the end
    // needs a name here, or the index runs past the array.
    const char* kinds[] = {"none", "jump", "pause",   "play", "scene",     "loop",
                           "step", "reload", "save", "overlay", "slot", "subscribe", "unsubscribe"};
    std::string text = kinds[c.kind];
    // std::to_string writes six decimals, which is why a jump to 190.5 is expected as "jump
    // 190.500000".
    if (c.kind == OSC_JUMP) text += " " + std::to_string(c.seconds);
    if (c.kind == OSC_SCENE || c.kind == OSC_STEP || c.kind == OSC_SUBSCRIBE || c.kind == OSC_UNSUBSCRIBE)
        text += " " + std::to_string(c.number);
    if (c.kind == OSC_LOOP || c.kind == OSC_OVERLAY) text += " " + std::to_string(c.toggle);
    // Reads slot=value/type: "slot 1=127/-1" is slot 1, value 127 and no type given, while the
    // type "trig" gives 0.
    if (c.kind == OSC_SLOT) text += " " + std::to_string(c.number) + "=" + std::to_string(c.value) + "/" +
                                    std::to_string(c.type);
    return text;
}

TEST(LiveOsc, EachAddressTakesItsArgumentsAndRefusesOthers)
{
    // These helpers return functions instead of adding at once, because the lo_message exists only
    // while Packet runs. Values are captured by copy and so outlive the table's temporaries.
    auto i = [](int v) { return [v](lo_message m) { lo_message_add_int32(m, v); }; };
    auto f = [](float v) { return [v](lo_message m) { lo_message_add_float(m, v); }; };
    auto d = [](double v) { return [v](lo_message m) { lo_message_add_double(m, v); }; };
    auto s = [](const char* v) { return [v](lo_message m) { lo_message_add_string(m, v); }; };
    auto both = [](std::function<void(lo_message)> a, std::function<void(lo_message)> b,
                   std::function<void(lo_message)> c = nullptr) {
        return [a, b, c](lo_message m) {
            a(m);
            b(m);
            if (c) c(m);
        };
    };
    // The rows sit on the edges of each range: 322 seconds passes, scenes 0 and 8 do not. A slot's
    // value is rounded, 64.6 to 65, but a scene of 3.5 is refused. A single 0 sent to pause parses
    // well and yields the command "none", which is not a refusal.
    const struct {
        const char* path;
        std::function<void(lo_message)> args;
        std::string result;   // the command, or "refused: why"
    } cases[] = {
        {"/vornak/jump", f(190.5f), "jump 190.500000"},
        {"/vornak/jump", i(0), "jump 0.000000"},
        {"/vornak/jump", d(322.0), "jump 322.000000"},
        {"/vornak/jump", f(-1.0f), "refused: needs one number of seconds from 0 to 322"},
        {"/vornak/jump", f(NAN), "refused: needs one number of seconds from 0 to 322"},
        {"/vornak/jump", d(INFINITY), "refused: needs one number of seconds from 0 to 322"},
        {"/vornak/jump", s("190"), "refused: needs one number of seconds from 0 to 322"},
        {"/vornak/jump", nullptr, "refused: needs one number of seconds from 0 to 322"},
        {"/vornak/pause", nullptr, "pause"},
        {"/vornak/pause", f(1.0f), "pause"},
        {"/vornak/pause", f(0.0f), "none"},   // a button's release
        {"/vornak/play", i(1), "play"},
        {"/vornak/play", both(i(1), i(1)), "refused: takes no value, or one number"},
        {"/vornak/reload", nullptr, "reload"},
        {"/vornak/save", s("x"), "refused: takes no value, or one number"},
        {"/vornak/scene", i(7), "scene 7"},
        {"/vornak/scene", f(3.0f), "scene 3"},
        {"/vornak/scene", f(3.5f), "refused: needs one whole number from 1 to 7"},
        {"/vornak/scene", i(0), "refused: needs one whole number from 1 to 7"},
        {"/vornak/scene", i(8), "refused: needs one whole number from 1 to 7"},
        {"/vornak/loop", nullptr, "loop -1"},
        {"/vornak/loop", i(1), "loop 1"},
        {"/vornak/loop", i(2), "refused: takes no value, 0 or 1"},
        {"/vornak/overlay", f(0.0f), "overlay 0"},
        {"/vornak/step", i(-1), "step -1"},
        {"/vornak/step", i(0), "refused: needs -1 or 1"},
        {"/vornak/slot", both(i(1), i(127)), "slot 1=127/-1"},
        {"/vornak/slot", both(i(0), f(64.6f), s("trig")), "slot 0=65/0"},
        {"/vornak/slot", both(i(15), i(-1), i(1)), "slot 15=-1/1"},
        {"/vornak/slot", both(i(16), i(1)), "refused: the slot must be a whole number from 0 to 15"},
        {"/vornak/slot", both(i(-1), i(1)), "refused: the slot must be a whole number from 0 to 15"},
        {"/vornak/slot", both(f(1.5f), i(1)), "refused: the slot must be a whole number from 0 to 15"},
        {"/vornak/slot", both(i(1), f(NAN)), "refused: the value must be a number from -32768 to 32767"},
        {"/vornak/slot", both(i(1), i(40000)), "refused: the value must be a number from -32768 to 32767"},
        {"/vornak/slot", both(i(1), i(1), s("Trig")), "refused: the type must be trig or param"},
        {"/vornak/slot", both(i(1), i(1), i(2)), "refused: the type must be trig, param, 0 or 1"},
        {"/vornak/slot", i(1), "refused: needs a slot (0 to 15), a value and maybe a type"},
        {"/vornak/subscribe", nullptr, "subscribe 0"},
        {"/vornak/subscribe", i(9001), "subscribe 9001"},
        {"/vornak/subscribe", i(70000), "refused: takes no value, or a UDP port from 1 to 65535"},
        {"/vornak/unsubscribe", nullptr, "unsubscribe 0"},
        {"/vornak/quit", nullptr, "refused: unknown address"},
        {"/vornak/jump/", f(1.0f), "refused: unknown address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " -> " + c.result);
        std::vector<char> packet = Packet(c.path, c.args);
        OscCommand command;
        std::string address, why;
        bool ok = ParseOscPacket(packet.data(), packet.size(), &command, &address, &why);
        // The command is read only on success and the reason only on refusal, so neither needs a
        // defined value in the other case.
        EXPECT_EQ(ok ? Describe(command) : "refused: " + why, c.result);
        // The address must come back for refused packets too, even unknown ones.
        EXPECT_EQ(address, c.path);
    }
}

TEST(LiveOsc, PacketsThatAreNoMessagesAreRefused)
{
    // 24 bytes: 16 for the padded address, 4 for the type tag and 4 for the float. Cutting the
    // last 4 leaves 20, still a multiple of 4, so that case gets past the size check and fails on
    // the missing argument.
    std::vector<char> good = Packet("/vornak/jump", [](lo_message m) { lo_message_add_float(m, 1.0f); });
    // "(none)" stands in when no address can be read. Unprintable bytes come back as question
    // marks, so the address can go into a log line. The last row shows that the arguments are
    // checked before the address is looked up: "/a" is unknown as well, yet the reason is the
    // malformed message.
    const struct {
        std::vector<char> bytes;
        std::string address, why;
    } cases[] = {
        {{}, "(none)", "not an OSC packet (its size is not a multiple of 4)"},
        {{'/', 'a', 0}, "(none)", "not an OSC packet (its size is not a multiple of 4)"},
        {{'x', 'y', 0, 0}, "(none)", "not an OSC message"},
        {{'/', 'a', 'b', 'c'}, "(none)", "not an OSC message"},   // no end to the address
        {{'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1}, "(none)",
         "bundles are not taken, only messages"},
        {std::vector<char>(good.begin(), good.end() - 4), "/vornak/jump", "malformed OSC message"},
        {{'/', '\x01', '\xff', 0, ',', 0, 0, 0}, "/??", "unknown address"},
        {{'/', 'a', 0, 0, ',', 'i', 0, 0}, "/a", "malformed OSC message"},   // an int with no bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        OscCommand command;
        std::string address, why;
        EXPECT_FALSE(ParseOscPacket(c.bytes.data(), c.bytes.size(), &command, &address, &why));
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(why, c.why);
    }
}

TEST(LiveOsc, TheServerReceivesOnLoopbackAndSubscribersAreBounded)
{
    std::string error;
    // Port 0 lets the system pick a free port, so parallel runs do not collide; OscBoundPort then
    // tells which one it was.
    ASSERT_TRUE(OscListen("127.0.0.1", 0, &error)) << error;
    int port = OscBoundPort();
    ASSERT_GT(port, 0);

    OscSocket client;
    std::vector<char> packet;
    OscPeer from;
    EXPECT_FALSE(OscReceive(&packet, &from));   // nothing waits: no waiting
    client.Send(port, Packet("/vornak/subscribe", nullptr));
    // OscReceive does not wait, so this polls up to 100 times with 10 ms between tries, about a
    // second in all, and stops at the first packet.
    for (int i = 0; i < 100 && !OscReceive(&packet, &from); i++) usleep(10000);
    ASSERT_FALSE(packet.empty());
    EXPECT_EQ(OscPeerText(from), "127.0.0.1:" + std::to_string(client.port));

    // The packet above serves only to learn the client's address; the test subscribes it by a
    // direct call. Port 0 means the port the packet came from, which is why the client receives
    // the messages below.
    ASSERT_TRUE(OscSubscribe(from, 0));
    ASSERT_TRUE(OscSubscribe(from, 0));   // again: still one
    EXPECT_EQ(OscSubscriberCount(), 1);
    OscSendScene(5);
    OscSendAccent(0, 65);
    OscSendTime(190.25);
    EXPECT_EQ(client.Receive(1.0), "/vornak/scene 5");
    EXPECT_EQ(client.Receive(1.0), "/vornak/accent 0 65");
    EXPECT_EQ(client.Receive(1.0), "/vornak/time 190.250");

    // Seven more ports of the same host fill the list; the ninth is refused.
    for (int p = 1; p <= 7; p++) EXPECT_TRUE(OscSubscribe(from, 40000 + p));
    // The client and ports 40001 to 40007 make eight. A refused ninth must leave the count as it
    // was.
    EXPECT_FALSE(OscSubscribe(from, 40008));
    EXPECT_EQ(OscSubscriberCount(), OSC_MAX_SUBSCRIBERS);
    // Removing a subscriber succeeds once and frees its place, so port 40008, refused a moment
    // ago, now fits.
    EXPECT_TRUE(OscUnsubscribe(from, 40001));
    EXPECT_FALSE(OscUnsubscribe(from, 40001));
    EXPECT_TRUE(OscSubscribe(from, 40008));
    OscClose();
    EXPECT_FALSE(OscListening());

    // A port in use is refused with a reason.
    OscSocket blocker;
    EXPECT_FALSE(OscListen("127.0.0.1", blocker.port, &error));
    EXPECT_NE(error.find("cannot listen on 127.0.0.1 port " + std::to_string(blocker.port)), std::string::npos)
        << error;
}

TEST(LiveOsc, RefusalLinesAreFewPerAddressAndInAllAndTheRestIsCounted)
{
    OscRefusalLog log;
    EXPECT_TRUE(OscMayLog(&log, "/a", 1000.0));
    // 500 ms after the first "/a" is too soon, while "/b" at the same moment passes because the
    // wait is kept per address. At 2000 exactly one second has gone by, and that is enough.
    EXPECT_FALSE(OscMayLog(&log, "/a", 1500.0));
    EXPECT_TRUE(OscMayLog(&log, "/b", 1500.0));
    EXPECT_EQ(OscTakeLeftOut(&log, 1500.0), 1);   // the second /a
    EXPECT_TRUE(OscMayLog(&log, "/a", 2000.0));
    // Taking the count also clears it, so the one line reported at 1500 is not reported again.
    EXPECT_EQ(OscTakeLeftOut(&log, 2000.0), 0);

    // A flood of ever new addresses: a few lines a second, the rest counted
    // and handed on once a second.
    long written = 0, summarised = 0, summaries = 0;
    // One address per millisecond from 3000 to 6999, none of them repeated, so the limit per
    // address never applies and only the limit on all lines holds the flood back.
    for (int i = 0; i < 4000; i++) {
        double now = 3000.0 + i;   // four seconds
        written += OscMayLog(&log, "/flood/" + std::to_string(i), now);
        long left = OscTakeLeftOut(&log, now);
        summarised += left;
        summaries += left > 0;
    }
    // Collects what was left out after the last summary in the loop. Without it the sum of written
    // and summarised lines could fall short of 4000.
    summarised += OscTakeLeftOut(&log, 7100.0);
    EXPECT_EQ(written, 4 * OSC_LOG_LINES);
    EXPECT_EQ(summaries, 4);
    EXPECT_EQ(written + summarised, 4000);
    // The flood brought 4000 addresses, but the memory of them must stay bounded.
    EXPECT_LE(log.last_logged.size(), (size_t)OSC_LOG_ADDRESSES);
    // The flood does not silence an address seen before for longer than a second.
    EXPECT_TRUE(OscMayLog(&log, "/a", 7100.0));
}

}  // namespace
