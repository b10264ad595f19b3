// Takes recorded by the real studio: a JACK server with its dummy backend
// carries notes and controllers from an RtMidi sender in this test into
// `vornak --studio --midi-in`, Ctrl+R arms and ends the recording, and the
// take file it writes is read back by our reader and by mido. A scene loop
// (OSC /vornak/loop) gives one take per pass.
#include <gtest/gtest.h>

#include <RtMidi.h>
#include <lo/lo.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/timeline/takes.h"
#include "tests/support/jack.h"
#include "tests/support/live_peers.h"
#include "tests/support/process.h"
#include "tests/unit/midi_testing.h"

namespace fs = std::filesystem;

namespace {

const std::string kVornak = VORNAK_BINARY_DIR "/vornak";
const std::string kSender = "vornak-takes";
const std::string kPort = kSender + ":out";

// A show folder whose mapping's live rows hear pads on channel 10 and a
// knob; data/ is a real folder, so the takes the studio writes stay in it.
std::string MakeShowFolder()
{
    char tmpl[] = "/tmp/vornak-takes-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path source = VORNAK_SOURCE_DIR;
    fs::create_directories(dir / "data/music");
    for (const char* d : {"data/shaders", "data/gfx", "data/models", "data/video"})
        fs::create_directory_symlink(source / d, dir / d);
    for (const char* f : {"music.mid", "velorinta.mp3"})
        fs::create_symlink(source / "data/music" / f, dir / "data/music" / f);
    for (const char* d : {"vellumar_shaders", "vellumar_fonts"}) fs::create_directory_symlink(source / d, dir / d);
    // The song writes slots 0 and 1; the live rows write 2 and 3.
    std::ofstream(dir / "data/music/mapping.txt") << "0,accent,trig\n"
                                                     "1,flash,param\n"
                                                     "3,midi-in channel 10 notes,trig\n"
                                                     "2,midi-in cc 74,param,0..254\n";
    return dir;
}

// The studio's standard output, read line by line.
struct Studio {
    ChildProcess run;
    size_t seen = 0;

    // A test that stops early leaves no window behind for the next one's
    // keys to find.
    ~Studio()
    {
        if (run.pid > 0 && run.status < 0) {
            kill(run.pid, SIGKILL);
            WaitForExit(&run, 30);
        }
    }

    std::string Next(const std::string& prefix, double seconds = 60)
    {
        return NextLineStartingWith(&run, &seen, prefix, seconds);
    }
    // A key to the studio's window (focused first: a key goes where the
    // focus is).
    void Key(const std::string& keysym)
    {
        ASSERT_EQ(RunShell("xdotool search --sync --name '^VORNAK window$' windowfocus --sync >/dev/null 2>&1"
                           " && xdotool key " + keysym),
                  0)
            << keysym;
    }
    void Quit()
    {
        Key("q");
        ASSERT_TRUE(WaitForExit(&run, 30));
        EXPECT_EQ(run.status, 0) << run.err;
    }
};

// What a line "studio: recorded PATH: N events, A-B s" says.
struct Recorded {
    std::string path;
    int events = -1;
    double from = -1, to = -1;
};

Recorded ParseRecorded(const std::string& line)
{
    Recorded r;
    char path[256] = {};
    if (sscanf(line.c_str(), "studio: recorded %255[^:]: %d events, %lf-%lf s", path, &r.events, &r.from, &r.to) == 4)
        r.path = path;
    return r;
}

// A take's MIDI events in the form mido's dump prints them ("TRACK TICK
// note_on ch=9 note=36 vel=100" and so on), track by track in file order.
std::vector<std::string> OurEvents(const Take& take)
{
    std::vector<std::string> lines;
    for (size_t t = 0; t < take.tracks.size(); t++) {
        for (const TakeEvent& e : take.events) {
            if (e.track != (int)t) continue;
            char line[160];
            int n = snprintf(line, sizeof line, "%zu %lld ", t + 1, (long long)e.tick);
            if (e.size == 0) {
                // An OSC slot write: its NRPN on channel 16.
                int v = e.value + 8192;
                for (auto [controller, value] : {std::pair{99, e.type}, {98, e.slot}, {6, v >> 7}, {38, v & 127}}) {
                    snprintf(line + n, sizeof line - n, "cc ch=15 ctrl=%d val=%d", controller, value);
                    lines.push_back(line);
                }
                continue;
            }
            int channel = e.bytes[0] & 15, kind = e.bytes[0] & 0xF0;
            if (kind == 0xB0)
                snprintf(line + n, sizeof line - n, "cc ch=%d ctrl=%d val=%d", channel, e.bytes[1], e.bytes[2]);
            else if (kind == 0x90)
                snprintf(line + n, sizeof line - n, "note_on ch=%d note=%d vel=%d", channel, e.bytes[1], e.bytes[2]);
            else
                snprintf(line + n, sizeof line - n, "note_off ch=%d note=%d", channel, e.bytes[1]);
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<std::string> MidoChannelEvents(const std::vector<std::string>& dump)
{
    std::vector<std::string> lines;
    for (const std::string& l : dump)
        if (l.find(" meta ") == std::string::npos && l.rfind("format=", 0) != 0) lines.push_back(l);
    return lines;
}

// The accents that come within seconds for the slots the song leaves alone
// (all but 0 and 1): those of live events, or of takes.
std::vector<std::string> LiveAccents(OscSocket* subscriber, double seconds)
{
    std::vector<std::string> accents;
    for (double end = PeerNowSeconds() + seconds; PeerNowSeconds() < end;) {
        std::string text = subscriber->Receive(std::max(0.0, end - PeerNowSeconds()));
        if (text.rfind("/vornak/accent ", 0) == 0 && text.rfind("/vornak/accent 0 ", 0) != 0 &&
            text.rfind("/vornak/accent 1 ", 0) != 0)
            accents.push_back(text);
    }
    return accents;
}

class TakesRecord : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(StartJackServer(&jack.server, &error)) << error;
        UseJackServer(jack.server);
        sender = OpenJackSender(kSender, &error);
        ASSERT_TRUE(sender) << error;
        dir = MakeShowFolder();
    }
    // The server goes before this process's JACK client (see live_control).
    void TearDown() override
    {
        StopJackServer(&jack.server);
        sender.reset();
        fs::remove_all(dir);
    }

    bool Start(Studio* s, std::vector<std::string> args)
    {
        args.insert(args.begin(), kVornak);
        return StartChild(&s->run, args, dir, {"SDL_AUDIODRIVER=dummy", JackEnvironment(jack.server)});
    }
    std::string TakePath(int n)
    {
        char name[32];
        snprintf(name, sizeof name, "data/takes/take-%03d.mid", n);
        return dir + "/" + name;
    }

    ScopedJackServer jack;
    std::unique_ptr<RtMidiOut> sender;
    std::string dir;
};

void Sleep(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

TEST_F(TakesRecord, NotesAndControllersAreKeptAsSentAtTheirSpacing)
{
    int port = FreeUdpPort();
    Studio s;
    ASSERT_TRUE(Start(&s, {"--studio", "--from", "10", "--midi-in", kPort, "--osc", std::to_string(port)}));
    EXPECT_EQ(s.Next("studio: midi in"), "studio: midi in " + kPort);
    ASSERT_EQ(s.Next("studio: at "), "studio: at 10.000 s, scene 1") << s.run.err;
    // A subscriber hears every slot write the show applies as an accent.
    OscSocket subscriber;
    lo_address osc = lo_address_new("127.0.0.1", std::to_string(port).c_str());
    lo_send(osc, "/vornak/subscribe", "i", subscriber.port);

    // Armed while playing, but nothing played: no take is written, and the
    // name stays free.
    s.Key("ctrl+r");
    ASSERT_EQ(s.Next("studio: recording "), "studio: recording on");
    Sleep(0.5);
    s.Key("ctrl+r");
    EXPECT_EQ(s.Next("studio: record"), "studio: recording off");
    EXPECT_FALSE(fs::exists(TakePath(1)));

    // Pads on channel 10 (a note-on of velocity 0 among them), a knob on
    // channel 1 that the mapping hears and one on channel 2 that it does
    // not (a take keeps what came in, heard or not), and an OSC slot write
    // (no MIDI bytes: slot, value, type).
    struct Played {
        std::vector<unsigned char> midi;
        int slot = -1, value = 0, type = 0;
    };
    const std::vector<Played> sent = {
        {{0x99, 36, 100}}, {{0xB0, 74, 64}}, {{}, 5, -300, 1}, {{0x89, 36, 0}},   {{0x99, 38, 90}},
        {{0xB1, 7, 100}},  {{0x99, 38, 0}},  {{}, 6, 77, 0},   {{0xB0, 74, 127}},
    };
    const double spacing = 0.3;
    s.Key("ctrl+r");
    ASSERT_EQ(s.Next("studio: recording "), "studio: recording on");
    std::vector<double> wall;
    double start = PeerNowSeconds() + 0.2;
    for (size_t i = 0; i < sent.size(); i++) {
        Sleep(start + i * spacing - PeerNowSeconds());
        wall.push_back(PeerNowSeconds());
        if (sent[i].midi.empty())
            lo_send(osc, "/vornak/slot", "iis", sent[i].slot, sent[i].value, sent[i].type == 1 ? "param" : "trig");
        else
            SendMidi(sender.get(), sent[i].midi);
    }
    Sleep(0.3);   // the last one applied before the take ends
    // The accents of the live events came as they were played.
    std::vector<std::string> live = LiveAccents(&subscriber, 0.5);
    EXPECT_EQ(live.size(), 8u) << testing::PrintToString(live) << s.run.out;
    s.Key("ctrl+r");
    std::string line = s.Next("studio: recorded ");
    Recorded r = ParseRecorded(line);
    ASSERT_EQ(r.path, "data/takes/take-001.mid") << line << s.run.out;
    EXPECT_EQ(r.events, (int)sent.size()) << line;
    EXPECT_EQ(s.Next("studio: record"), "studio: recording off");
    // The new take plays from the present time on: what it holds lies in the
    // past and is not played again (a second burst of the same accents).
    std::vector<std::string> after = LiveAccents(&subscriber, 1.5);
    EXPECT_TRUE(after.empty()) << testing::PrintToString(after);

    Take take;
    std::string error;
    ASSERT_TRUE(ReadTake(TakePath(1), &take, &error)) << error;
    ASSERT_EQ(take.events.size(), sent.size());
    // One track per channel and one for OSC, in the order they first played.
    std::vector<std::string> names;
    for (const TakeTrack& t : take.tracks) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{kPort + " ch 10", kPort + " ch 1", "osc", kPort + " ch 2"}));
    for (size_t i = 0; i < sent.size(); i++) {
        SCOPED_TRACE(i);
        const TakeEvent& e = take.events[i];
        if (sent[i].midi.empty()) {
            EXPECT_EQ(e.size, 0);
            EXPECT_EQ(take.tracks[e.track].name, "osc");
            EXPECT_EQ(e.slot, sent[i].slot);
            EXPECT_EQ(e.value, sent[i].value);
            EXPECT_EQ(e.type, sent[i].type);
            continue;
        }
        ASSERT_EQ(e.size, 3);
        EXPECT_EQ(std::vector<unsigned char>(e.bytes, e.bytes + 3), sent[i].midi);
        EXPECT_EQ(take.tracks[e.track].name, kPort + " ch " + std::to_string((sent[i].midi[0] & 15) + 1));
    }
    // The times: the line's range is the take's, after the start, and the
    // spacing in music time is the sending's in wall-clock time. Each event
    // waits for the JACK period that carries it (21 ms) and then for the
    // studio's next logic step (a frame or the timer's), longer when a
    // software-rendered frame runs late on a loaded machine: the bound is a
    // few of those waits, a third of the spacing (a take in the wrong unit
    // of time or on the wrong clock is off by far more).
    EXPECT_NEAR(r.from, TakeTickMs(take.events.front().tick) / 1000.0, 0.0015);
    EXPECT_NEAR(r.to, TakeTickMs(take.events.back().tick) / 1000.0, 0.0015);
    EXPECT_GT(r.from, 10.0);
    for (size_t i = 1; i < sent.size(); i++) {
        double music = TakeTickMs(take.events[i].tick - take.events[0].tick);
        double sending = (wall[i] - wall[0]) * 1000.0;
        EXPECT_NEAR(music, sending, 100.0) << "event " << i;
    }

    // mido reads the same file: format 1 at 384 ticks a quarter, the tempo
    // on track 0, the named tracks, and the events we read (the OSC writes
    // as NRPNs).
    std::vector<std::string> dump = RunMido("dump", TakePath(1));
    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(dump[0], "format=1 tracks=5 division=384");
    EXPECT_NE(std::find(dump.begin(), dump.end(), "0 0 meta type=81 data=071a00 bpm=128"), dump.end());
    for (int t = 1; t <= 4; t++) {
        std::string hex;
        for (char c : take.tracks[t - 1].name) {
            char h[3];
            snprintf(h, sizeof h, "%02x", (unsigned char)c);
            hex += h;
        }
        std::string named = std::to_string(t) + " 0 meta type=3 data=" + hex;
        EXPECT_NE(std::find(dump.begin(), dump.end(), named), dump.end()) << named;
    }
    EXPECT_EQ(MidoChannelEvents(dump), OurEvents(take));

    lo_address_free(osc);

    // A take still being recorded when the studio quits is kept.
    s.Key("ctrl+r");
    ASSERT_EQ(s.Next("studio: recording "), "studio: recording on");
    Sleep(0.2);
    SendMidi(sender.get(), {0x99, 42, 64});
    Sleep(0.5);
    s.Quit();
    std::vector<std::string> recorded = LinesStartingWith(s.run.out, "studio: recorded ");
    ASSERT_FALSE(recorded.empty());
    Recorded last = ParseRecorded(recorded.back());
    EXPECT_EQ(last.path, "data/takes/take-002.mid") << s.run.out;
    EXPECT_EQ(last.events, 1);
}

TEST_F(TakesRecord, ALoopedSceneGivesOneTakePerPass)
{
    int port = FreeUdpPort();
    Studio s;
    ASSERT_TRUE(Start(&s, {"--studio", "--from", "184", "--midi-in", kPort, "--osc", std::to_string(port)}));
    EXPECT_EQ(s.Next("studio: midi in"), "studio: midi in " + kPort);
    ASSERT_EQ(s.Next("studio: at "), "studio: at 184.000 s, scene 4") << s.run.err;
    lo_address osc = lo_address_new("127.0.0.1", std::to_string(port).c_str());
    lo_send(osc, "/vornak/loop", "i", 1);
    EXPECT_EQ(s.Next("studio: loop"), "studio: loop scene 4");
    s.Key("ctrl+r");
    ASSERT_EQ(s.Next("studio: recording "), "studio: recording on") << s.run.out;
    // From the scene's start, so that a pass's notes fit before its end
    // (4.737 s on).
    lo_send(osc, "/vornak/jump", "f", 184.0f);
    ASSERT_EQ(s.Next("studio: at "), "studio: at 184.000 s, scene 4");

    // Two notes in each pass, told apart by their number.
    auto pass = [&](unsigned char note) {
        for (int i = 0; i < 2; i++) {
            Sleep(0.5);
            SendMidi(sender.get(), {0x99, note, 100});
            SendMidi(sender.get(), {0x89, note, 0});
        }
    };
    pass(40);
    // The wrap: the first pass's take is written, then the jump back.
    Recorded first = ParseRecorded(s.Next("studio: recorded "));
    EXPECT_EQ(first.path, "data/takes/take-001.mid");
    EXPECT_EQ(first.events, 4);
    // (A jump lands on the first sample at or after its time.)
    std::string wrap = s.Next("studio: at ");
    double at = -1;
    ASSERT_EQ(sscanf(wrap.c_str(), "studio: at %lf s, scene 4", &at), 1) << wrap;
    EXPECT_NEAR(at, 184.0, 0.0015) << wrap;
    pass(50);
    Sleep(0.3);
    s.Key("ctrl+r");
    Recorded second = ParseRecorded(s.Next("studio: recorded "));
    EXPECT_EQ(second.path, "data/takes/take-002.mid");
    EXPECT_EQ(second.events, 4);
    EXPECT_EQ(s.Next("studio: record"), "studio: recording off");
    lo_address_free(osc);

    // Each take holds its own pass's notes (take-001 played during the
    // second pass, and playing it is not recording it), inside the scene.
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        Take take;
        std::string error;
        ASSERT_TRUE(ReadTake(TakePath(n), &take, &error)) << error;
        ASSERT_EQ(take.events.size(), 4u);
        const unsigned char note = n == 1 ? 40 : 50;
        for (size_t i = 0; i < 4; i++) {
            const TakeEvent& e = take.events[i];
            unsigned char status = i % 2 == 0 ? 0x99 : 0x89;
            EXPECT_EQ(std::vector<unsigned char>(e.bytes, e.bytes + 3),
                      (std::vector<unsigned char>{status, note, (unsigned char)(i % 2 == 0 ? 100 : 0)}));
            EXPECT_GE(TakeTickMs(e.tick), 184000.0 - 1.212);
            EXPECT_LT(TakeTickMs(e.tick), 188737.0);
        }
        // The two notes of a pass lie half a second apart.
        EXPECT_NEAR(TakeTickMs(take.events[2].tick - take.events[0].tick), 500.0, 100.0);
    }
    EXPECT_FALSE(fs::exists(TakePath(3)));

    s.Quit();
}

}  // namespace
