// The real vornak program played live: a JACK server with its dummy backend
// carries notes, controllers and timecode from RtMidi senders in this test
// into the program, and OSC messages come from liblo over the loopback
// address. Read back: the "studio:" / "live:" lines and the messages a
// subscriber receives.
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
        ASSERT_TRUE(StartJackServer(&jack.server, &error)) << error;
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

    p.Quit();
}

// The time the quarter frames received from the program name (25 fps or
// any rate), assembled in this test.
struct TimecodeListener {
    std::unique_ptr<RtMidiIn> in;
    std::mutex lock;
    int pieces[8] = {};
    int next = -1;
    double last_ms = -1.0, last_at = 0.0;

    static void OnMessage(double, std::vector<unsigned char>* m, void* self)
    {
        auto* l = (TimecodeListener*)self;
        if (m->size() != 2 || (*m)[0] != 0xF1) return;
        int piece = (*m)[1] >> 4, value = (*m)[1] & 15;
        std::lock_guard<std::mutex> hold(l->lock);
        if (piece == 0) l->next = 0;
        if (piece != l->next) return;
        l->pieces[piece] = value;
        l->next = piece + 1;
        if (piece != 7) return;
        int frames = l->pieces[0] | l->pieces[1] << 4, seconds = l->pieces[2] | l->pieces[3] << 4;
        int minutes = l->pieces[4] | l->pieces[5] << 4, hours = l->pieces[6] | (l->pieces[7] & 1) << 4;
        int rate = l->pieces[7] >> 1;
        double fps = rate == 0 ? 24 : rate == 1 ? 25 : rate == 2 ? 30000.0 / 1001 : 30;
        l->last_ms = ((hours * 60 + minutes) * 60 + seconds) * 1000.0 + (frames + 1.75) * 1000.0 / fps;
        l->last_at = NowSeconds();
    }
};

TEST_F(LiveControl, TheStudioChasesTimecodeAndSendsItsOwn)
{
    std::string error;
    std::unique_ptr<RtMidiOut> tc = OpenJackSender("vornak-tc", &error);
    ASSERT_TRUE(tc) << error;
    TimecodeListener listener;
    listener.in.reset(new RtMidiIn(RtMidi::UNIX_JACK, "vornak-listen"));
    listener.in->ignoreTypes(false, false, true);
    listener.in->setCallback(TimecodeListener::OnMessage, &listener);
    listener.in->openVirtualPort("in");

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
        std::lock_guard<std::mutex> hold(listener.lock);
        EXPECT_GT(listener.last_at, NowSeconds() - 0.5);
        double show_ms = sender.Now() - 3600000.0 - (NowSeconds() - listener.last_at) * 1000.0;
        EXPECT_NEAR(listener.last_ms, show_ms, 150.0);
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

}  // namespace
