// The real vornak program played live: a JACK server with its dummy backend
// carries notes, controllers and timecode from RtMidi senders in this test
// into the program, and OSC messages come from liblo over the loopback
// address. Read back: the "studio:" / "live:" lines and the messages a
// subscriber receives.
// test-labels: serial
#include <gtest/gtest.h>

#include <RtMidi.h>
#include <lo/lo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/jack.h"
#include "tests/support/live_peers.h"
#include "tests/support/process.h"

namespace fs = std::filesystem;

namespace {

const std::string kVornak = VORNAK_BINARY_DIR "/vornak";

double NowSeconds()
{
    return PeerNowSeconds();
}

// A show folder whose mapping file has live rows; the rest of the data linked.
std::string MakeShowFolder()
{
    char tmpl[] = "/tmp/vornak-live-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path source = VORNAK_SOURCE_DIR;
    fs::create_directories(dir / "data/music");
    for (const char* d : {"data/shaders", "data/gfx", "data/models", "data/video"})
        fs::create_directory_symlink(source / d, dir / d);
    for (const char* f : {"music.mid", "velorinta.mp3"})
        fs::create_symlink(source / "data/music" / f, dir / "data/music" / f);
    for (const char* d : {"vellumar_shaders", "vellumar_fonts"}) fs::create_directory_symlink(source / d, dir / d);
    std::ofstream(dir / "data/music/mapping.txt") << "0,accent,trig\n"
                                                     "1,flash,param\n"
                                                     "0,midi-in channel 10 notes,trig\n"
                                                     "2,midi-in cc 74,param,0..254\n";
    return dir;
}

// An OSC client: liblo sends to the program; a socket of its own on
// 127.0.0.1 receives what the program sends to subscribers, and sends what
// liblo would not.
struct OscClient {
    lo_address program = nullptr;
    int program_port = 0;
    OscSocket socket;

    explicit OscClient(int port) : program_port(port)
    {
        program = lo_address_new("127.0.0.1", std::to_string(port).c_str());
    }
    ~OscClient() { lo_address_free(program); }
    void Send(const char* path) { lo_send(program, path, ""); }
    void SendInt(const char* path, int v) { lo_send(program, path, "i", v); }
    void SendFloat(const char* path, float v) { lo_send(program, path, "f", v); }
    void SendInts(const char* path, int a, int b) { lo_send(program, path, "ii", a, b); }
    void SendString(const char* path, const char* s) { lo_send(program, path, "s", s); }
    void SendRaw(const std::vector<char>& bytes) { socket.Send(program_port, bytes); }
    // The next received message (within seconds) that starts with prefix;
    // earlier ones are passed over. Empty if none came.
    std::string Next(const std::string& prefix, double seconds = 10)
    {
        for (double end = NowSeconds() + seconds; NowSeconds() < end;) {
            std::string text = socket.Receive(std::min(0.05, end - NowSeconds()));
            if (!text.empty() && text.rfind(prefix, 0) == 0) return text;
        }
        return "";
    }
};

// The program's standard output, line by line.
struct Program {
    ChildProcess run;
    size_t seen = 0;

    std::string Next(const std::string& prefix, double seconds = 60)
    {
        for (double end = NowSeconds() + seconds; NowSeconds() < end;) {
            for (size_t e; (e = run.out.find('\n', seen)) != std::string::npos;) {
                std::string line = run.out.substr(seen, e - seen);
                seen = e + 1;
                if (line.rfind(prefix, 0) == 0) return line;
            }
            ReadOutputFor(&run, 0.02);
        }
        return "";
    }
    // The lines starting with prefix that come within seconds.
    std::vector<std::string> During(const std::string& prefix, double seconds)
    {
        std::vector<std::string> lines;
        for (double end = NowSeconds() + seconds; NowSeconds() < end;) {
            std::string line = Next(prefix, end - NowSeconds());
            if (!line.empty()) lines.push_back(line);
        }
        return lines;
    }
    void Quit()
    {
        ASSERT_EQ(RunShell("xdotool search --sync --name '^VORNAK window$' windowfocus --sync >/dev/null 2>&1"
                           " && xdotool key q"),
                  0);
        ASSERT_TRUE(WaitForExit(&run, 30));
        EXPECT_EQ(run.status, 0) << run.err;
    }
};

double SecondsOf(const std::string& line, const char* format)
{
    double seconds = -1;
    sscanf(line.c_str(), format, &seconds);
    return seconds;
}

class LiveControl : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(StartJackServer(&jack.server, &error, period_frames)) << error;
        UseJackServer(jack.server);
        pads = OpenJackSender("vornak-pads", &error);
        ASSERT_TRUE(pads) << error;
        dir = MakeShowFolder();
    }
    // The server goes before this process's JACK clients: RtMidi frees their
    // buffers while closing, and a process cycle that ran meanwhile would read
    // freed memory.
    void TearDown() override
    {
        StopJackServer(&jack.server);
        pads.reset();
        fs::remove_all(dir);
    }

    bool Start(Program* p, std::vector<std::string> args)
    {
        args.insert(args.begin(), kVornak);
        return StartChild(&p->run, args, dir, {"SDL_AUDIODRIVER=dummy", JackEnvironment(jack.server)});
    }

    int period_frames = 1024;   // the JACK server's period at 48 kHz (see jack.h)
    ScopedJackServer jack;
    std::unique_ptr<RtMidiOut> pads;
    std::string dir;
};

TEST_F(LiveControl, TheStudioTakesPadsControllersAndEveryOscAction)
{
    int port = FreeUdpPort();
    Program p;
    ASSERT_TRUE(Start(&p, {"--studio", "--from", "186", "--midi-in", "vornak-pads:out", "--osc", std::to_string(port)}));
    EXPECT_EQ(p.Next("studio: midi in"), "studio: midi in vornak-pads:out");
    EXPECT_EQ(p.Next("studio: osc on"), "studio: osc on 127.0.0.1 port " + std::to_string(port));
    ASSERT_EQ(p.Next("studio: at "), "studio: at 186.000 s, scene 4") << p.run.err;

    OscClient osc(port);
    osc.SendInt("/vornak/subscribe", osc.socket.port);
    EXPECT_EQ(osc.Next("/vornak/scene"), "/vornak/scene 4");
    // Ten times a second, the music time.
    double first = SecondsOf(osc.Next("/vornak/time"), "/vornak/time %lf");
    EXPECT_GE(first, 186.0);
    int times = 0;
    for (double end = NowSeconds() + 1.0; NowSeconds() < end;) times += !osc.Next("/vornak/time", end - NowSeconds()).empty();
    EXPECT_GE(times, 7);
    EXPECT_LE(times, 13);

    osc.Send("/vornak/pause");
    double paused = SecondsOf(p.Next("studio: paused at "), "studio: paused at %lf");
    EXPECT_GE(paused, 186.0);

    // A pad and a knob: their slots, and the accents sent for them.
    SendMidi(pads.get(), {0x99, 65, 100});
    EXPECT_EQ(osc.Next("/vornak/accent 0"), "/vornak/accent 0 65");
    SendMidi(pads.get(), {0xB0, 74, 64});
    EXPECT_EQ(osc.Next("/vornak/accent 2"), "/vornak/accent 2 128");
    osc.SendInts("/vornak/slot", 5, 42);
    EXPECT_EQ(osc.Next("/vornak/accent 5"), "/vornak/accent 5 42");

    osc.SendFloat("/vornak/jump", 200.5f);
    EXPECT_EQ(p.Next("studio: at "), "studio: at 200.500 s, scene 5");
    EXPECT_EQ(osc.Next("/vornak/scene"), "/vornak/scene 5");
    osc.SendInt("/vornak/step", 1);
    EXPECT_EQ(p.Next("studio: at "), "studio: at 200.517 s, scene 5");
    osc.SendInt("/vornak/scene", 6);
    EXPECT_EQ(p.Next("studio: at "), "studio: at 264.000 s, scene 6");
    osc.SendInt("/vornak/loop", 1);
    EXPECT_EQ(p.Next("studio: loop"), "studio: loop scene 6");
    osc.Send("/vornak/loop");
    EXPECT_EQ(p.Next("studio: loop"), "studio: loop off");
    osc.Send("/vornak/save");
    EXPECT_EQ(p.Next("studio: saved"), "studio: saved out/studio-264.000.png");
    osc.SendFloat("/vornak/play", 1.0f);
    EXPECT_GE(SecondsOf(p.Next("studio: playing at "), "studio: playing at %lf"), 264.0);
    osc.Send("/vornak/reload");
    EXPECT_EQ(p.Next("studio: reloaded data/music/mapping.txt"), "studio: reloaded data/music/mapping.txt");

    // Bad messages: one line per address per second, and the studio goes on.
    osc.SendString("/vornak/jump", "soon");
    osc.SendString("/vornak/jump", "later");
    osc.Send("/vornak/nope");
    osc.SendRaw({'n', 'o', 'i', 's', 'e', 0, 0, 0});
    std::vector<std::string> refused = p.During("studio: osc ", 0.8);
    std::string from = " from 127.0.0.1:";
    ASSERT_EQ(refused.size(), 3u) << testing::PrintToString(refused);
    EXPECT_EQ(refused[0].rfind("studio: osc /vornak/jump" + from, 0), 0u) << refused[0];
    EXPECT_NE(refused[0].find(" ignored: needs one number of seconds from 0 to 322"), std::string::npos);
    EXPECT_NE(refused[1].find(" ignored: unknown address"), std::string::npos) << refused[1];
    EXPECT_NE(refused[2].find("studio: osc (none)"), std::string::npos) << refused[2];
    osc.SendFloat("/vornak/jump", 10.0f);
    EXPECT_EQ(p.Next("studio: at "), "studio: at 10.000 s, scene 1");

    p.Quit();
}

TEST_F(LiveControl, OutsideTheStudioOscOnlySetsSlotsAndSubscribes)
{
    int port = FreeUdpPort();
    Program p;
    ASSERT_TRUE(Start(&p, {"--midi-in", "pads", "--osc", std::to_string(port)}));
    EXPECT_EQ(p.Next("live: midi in"), "live: midi in vornak-pads:out");
    EXPECT_EQ(p.Next("live: osc on"), "live: osc on 127.0.0.1 port " + std::to_string(port));
    OscClient osc(port);
    // The show answers once its show phase has begun.
    std::string scene;
    for (int i = 0; i < 120 && scene.empty(); i++) {
        osc.SendInt("/vornak/subscribe", osc.socket.port);
        scene = osc.Next("/vornak/scene", 1.0);
    }
    ASSERT_EQ(scene, "/vornak/scene 1") << p.run.out << p.run.err;

    osc.SendFloat("/vornak/jump", 200.0f);
    std::string refused = p.Next("live: osc ");
    EXPECT_NE(refused.find("/vornak/jump from 127.0.0.1:"), std::string::npos) << refused;
    EXPECT_NE(refused.find("ignored: only /vornak/slot and /vornak/subscribe are taken outside --studio"),
              std::string::npos)
        << refused;
    osc.SendInts("/vornak/slot", 1, 127);
    EXPECT_EQ(osc.Next("/vornak/accent 1 127"), "/vornak/accent 1 127");
    SendMidi(pads.get(), {0x99, 65, 1});
    EXPECT_EQ(osc.Next("/vornak/accent 0 65"), "/vornak/accent 0 65");
    EXPECT_LT(SecondsOf(osc.Next("/vornak/time"), "/vornak/time %lf"), 100.0);   // not jumped

    // A flood of packets to ever new addresses, 2000 in a second: a few
    // lines a second, and a line a second with the count of the others.
    p.During("live: osc", 1.0);
    for (int i = 0; i < 2000; i++) {
        osc.Send(("/flood/" + std::to_string(i)).c_str());
        if (i % 20 == 19) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> lines = p.During("live: osc", 2.5);
    long flooded = 0, summaries = 0;
    for (const std::string& line : lines) {
        long count = 0;
        if (sscanf(line.c_str(), "live: osc: %ld more packets ignored (their lines left out)", &count) == 1) {
            summaries++;
            flooded += count;
        } else {
            EXPECT_EQ(line.rfind("live: osc /flood/", 0), 0u) << line;
            flooded++;
        }
    }
    EXPECT_LE(lines.size(), 12u) << lines.size() << " lines, the first " << (lines.empty() ? "" : lines[0]);
    EXPECT_GE(summaries, 1);
    EXPECT_GT(flooded, 200);   // counted, though the socket may drop some on a slow machine

    p.Quit();
}

// What the program sends as MTC, read in this test: the time each whole
// quarter-frame sequence names (at its last piece: the frame plus 1.75
// frames) and each full-frame message, with when they arrived.
struct TimecodeListener {
    struct Heard {
        double ms;        // the timecode's time
        double at;        // arrival, steady clock in seconds
    };
    std::unique_ptr<RtMidiIn> in;
    std::mutex lock;
    int pieces[8] = {};
    int next = -1;
    std::vector<Heard> sequences, full_frames;

    static double TimeOf(int h, int m, int s, int f, int rate, double frames_after)
    {
        const int fields[4] = {h, m, s, f};
        return (PeerFrameOfTimecode(fields, rate) + frames_after) * 1000.0 / PeerFramesPerSecond(rate);
    }
    static void OnMessage(double, std::vector<unsigned char>* m, void* self)
    {
        auto* l = (TimecodeListener*)self;
        std::lock_guard<std::mutex> hold(l->lock);
        const std::vector<unsigned char>& b = *m;
        if (b.size() == 10 && b[0] == 0xF0 && b[1] == 0x7F && b[3] == 0x01 && b[4] == 0x01) {
            l->full_frames.push_back({TimeOf(b[5] & 31, b[6], b[7], b[8], b[5] >> 5, 0.0), NowSeconds()});
            l->next = -1;
            return;
        }
        if (b.size() != 2 || b[0] != 0xF1) return;
        int piece = b[1] >> 4, value = b[1] & 15;
        if (piece == 0) l->next = 0;
        if (piece != l->next) return;
        l->pieces[piece] = value;
        l->next = piece + 1;
        if (piece != 7) return;
        const int* p = l->pieces;
        l->sequences.push_back({TimeOf(p[6] | (p[7] & 1) << 4, p[4] | p[5] << 4, p[2] | p[3] << 4, p[0] | p[1] << 4,
                                       p[7] >> 1, 1.75),
                                NowSeconds()});
    }
    // A port of its own named "<client>:in", or one connected to the
    // output port `from`.
    void Open(const char* client, const std::string& from = "")
    {
        in.reset(new RtMidiIn(RtMidi::UNIX_JACK, client));
        in->ignoreTypes(false, false, true);
        in->setCallback(OnMessage, this);
        if (from.empty()) in->openVirtualPort("in");
        for (unsigned i = 0; !from.empty() && i < in->getPortCount(); i++)
            if (in->getPortName(i) == from) in->openPort(i);
    }
    // What arrived between two moments (steady seconds).
    std::vector<Heard> Between(const std::vector<Heard>& heard, double from, double to)
    {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<Heard> picked;
        for (const Heard& h : heard)
            if (h.at >= from && h.at < to) picked.push_back(h);
        return picked;
    }
};

TEST_F(LiveControl, TheStudioChasesTimecodeAndSendsItsOwn)
{
    std::string error;
    std::unique_ptr<RtMidiOut> tc = OpenJackSender("vornak-tc", &error);
    ASSERT_TRUE(tc) << error;
    TimecodeListener listener;
    listener.Open("vornak-listen");

    Program p;
    ASSERT_TRUE(Start(&p, {"--studio", "--midi-in", "vornak-tc:out", "--chase", "mtc", "--chase-offset", "-3600",
                           "--mtc-out", "vornak-listen:in", "--mtc-rate", "25"}));
    EXPECT_EQ(p.Next("studio: mtc out"), "studio: mtc out vornak-listen:in");
    ASSERT_EQ(p.Next("studio: at "), "studio: at 0.000 s, scene 1") << p.run.err;
    // No timecode yet: the show waits at its start.
    EXPECT_EQ(SecondsOf(p.Next("studio: paused at "), "studio: paused at %lf"), 0.0);

    TimecodeSender sender;
    sender.out = tc.get();
    sender.Start(3610000.0);   // 01:00:10:00 is music time 10 s
    EXPECT_NE(p.Next("studio: playing at "), "");
    std::string at = p.Next("studio: at ");
    double locked = SecondsOf(at, "studio: at %lf");
    double expected = (sender.Now() - 3600000.0) / 1000.0;
    EXPECT_NEAR(locked, expected - 0.1, 0.2) << at;

    // It follows a jump of the timecode, and otherwise stays where it is.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    sender.Start(3800000.0);   // 01:03:20:00: 200 s
    // A correction of the first lock may still come first on a loaded machine.
    for (int i = 0; i < 4 && (at = p.Next("studio: at ")) != "" && SecondsOf(at, "studio: at %lf") < 150.0; i++) {
    }
    expected = (sender.Now() - 3600000.0) / 1000.0;
    EXPECT_NEAR(SecondsOf(at, "studio: at %lf"), expected - 0.1, 0.2) << at;
    EXPECT_NE(at.find("scene 5"), std::string::npos) << at;
    // A lock that landed over a video frame off is put right soon, and such
    // corrections come at most every 2 s: over the next 2.5 s at most two
    // (a loaded machine's frames can need the second), never a run of jumps.
    EXPECT_LE(p.During("studio: at ", 2.5).size(), 2u);

    // Its own time goes out as MTC: the listener reads what the show plays.
    {
        std::vector<TimecodeListener::Heard> last = listener.Between(listener.sequences, NowSeconds() - 0.5, 1e18);
        ASSERT_FALSE(last.empty());
        double show_ms = sender.Now() - 3600000.0 - (NowSeconds() - last.back().at) * 1000.0;
        EXPECT_NEAR(last.back().ms, show_ms, 150.0);
    }

    // A dropout: a second on, then a pause until the timecode comes back.
    double stopped = (sender.Now() - 3600000.0) / 1000.0;
    sender.Stop();
    double paused = SecondsOf(p.Next("studio: paused at "), "studio: paused at %lf");
    EXPECT_NEAR(paused, stopped + 1.0, 0.25);
    sender.Start(3660000.0);   // 01:01:00:00: 60 s
    EXPECT_NE(p.Next("studio: playing at "), "");
    at = p.Next("studio: at ");
    expected = (sender.Now() - 3600000.0) / 1000.0;
    EXPECT_NEAR(SecondsOf(at, "studio: at %lf"), expected - 0.1, 0.2) << at;
    sender.Stop();

    p.Quit();
    StopJackServer(&jack.server);   // before this process's JACK clients close (see TearDown)
    listener.in.reset();
}

// The chase and MTC out held to a video frame: 29.97 drop-frame timecode in
// and out, over a minute's start (where drop-frame skips two numbers), on a
// JACK server with short periods (2.7 ms) so that the MIDI hops stay small
// beside a frame, and the music on the silent device's clock (the steady
// clock). Both poll the live layer before drawing and read the music time
// and the timecode's at one moment.
class LiveSync : public LiveControl {
protected:
    LiveSync() { period_frames = 128; }
};

// How late each sequence heard arrived against the sender's timecode less
// the time it names (its time shifted by shift_ms), sorted.
std::vector<double> LateAgainst(const TimecodeSender& sender, const std::vector<TimecodeListener::Heard>& heard,
                                double shift_ms)
{
    std::vector<double> late;
    for (const auto& h : heard) late.push_back(sender.base_ms + (h.at - sender.base_seconds) * 1000.0 - shift_ms - h.ms);
    std::sort(late.begin(), late.end());
    return late;
}

double Median(const std::vector<double>& sorted)
{
    return sorted.empty() ? NAN : sorted[sorted.size() / 2];
}

TEST_F(LiveSync, ThePlainShowAndTheStudioChaseAndSendTimecodeWithinAVideoFrame)
{
    std::string error;
    std::unique_ptr<RtMidiOut> tc = OpenJackSender("vornak-tc", &error);
    ASSERT_TRUE(tc) << error;
    // What the program sends, and the sender's own timecode heard straight:
    // the delay of one MIDI hop, which the way through the program takes
    // twice.
    TimecodeListener listener, straight;
    // On every way out of the test, a failed check's early return among
    // them, the server goes before these clients close (see TearDown).
    struct ServerFirst {
        JackServer* server;
        ~ServerFirst() { StopJackServer(server); }
    } server_first{&jack.server};
    listener.Open("vornak-listen");
    straight.Open("vornak-straight", "vornak-tc:out");
    const double offset_ms = -3600000.0;
    const double frame_ms = 1000.0 / 60.0;

    const struct {
        std::vector<std::string> args;
        std::string paused, jumped;   // the lines of the chase's pause and jumps
    } shows[] = {
        {{}, "live: chase paused at ", "live: chase at "},
        {{"--studio"}, "studio: paused at ", "studio: at "},
    };
    for (const auto& show : shows) {
        SCOPED_TRACE(show.jumped);
        std::vector<std::string> args = show.args;
        for (const char* a : {"--midi-in", "vornak-tc:out", "--chase", "mtc", "--chase-offset", "-3600", "--mtc-out",
                              "vornak-listen:in", "--mtc-rate", "29.97"})
            args.push_back(a);
        Program p;
        ASSERT_TRUE(Start(&p, args));
        // No timecode yet: the show waits at its start (the plain show's
        // music has started by its first poll).
        double waiting = SecondsOf(p.Next(show.paused), (show.paused + "%lf").c_str());
        ASSERT_GE(waiting, 0.0) << p.run.out << p.run.err;
        EXPECT_LT(waiting, 0.2);

        TimecodeSender sender;
        sender.out = tc.get();
        sender.rate = 2;
        sender.Start(-offset_ms + 171000.0);   // the video scene, 01:02:51;00; the minute 01:03 comes 9 s on
        ASSERT_NE(p.Next(show.jumped), "") << p.run.out;
        // A lock that landed over a frame off is put right after 300 ms, and
        // what the show's jumps lose is learnt from them: settled in 4 s.
        p.During(show.jumped, 4.0);

        // Twelve seconds of steady playing, over the minute's start: not a
        // correction every 2 s (six); a loaded machine may hold the timecode
        // up a moment, and a jump or two follow, twice at most. A locate only
        // with a jump.
        double from = NowSeconds();
        std::vector<std::string> jumps = p.During(show.jumped, 12.0);
        double to = NowSeconds();
        EXPECT_LE(jumps.size(), 4u) << testing::PrintToString(jumps);
        EXPECT_EQ(listener.Between(listener.full_frames, from, to).size(), jumps.size());
        std::vector<TimecodeListener::Heard> heard = listener.Between(listener.sequences, from, to);
        ASSERT_GE(heard.size(), 120u);   // a sequence every two frames
        EXPECT_LT(heard.front().ms, 180000.0);   // over the minute's start
        EXPECT_GT(heard.back().ms, 181000.0);
        int backwards = 0;
        for (size_t i = 1; i < heard.size(); i++) backwards += heard[i].ms <= heard[i - 1].ms;
        EXPECT_LE(backwards, (int)jumps.size());

        // The show's time heard back lies within a video frame of the
        // timecode, beyond the two hops' delay.
        double hop = Median(LateAgainst(sender, straight.Between(straight.sequences, from, to), 0.0));
        double late = Median(LateAgainst(sender, heard, -offset_ms));
        EXPECT_NEAR(late - 2.0 * hop, 0.0, frame_ms) << "one hop " << hop << " ms, the way through " << late << " ms";
        sender.Stop();
        p.Quit();
    }
    StopJackServer(&jack.server);   // before this process's JACK clients close (see TearDown)
    listener.in.reset();
    straight.in.reset();
    tc.reset();
}

}  // namespace
