// Takes: a performance written as a standard MIDI file and read back (by our
// reader and by mido), broken files named and left out, and playback through
// the live rows at the logic steps the events were recorded at, the same
// when replayed from the start as a jump does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/show/playlist.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/params.h"
#include "engine/timeline/takes.h"
#include "engine/timeline/timeline.h"
#include "studio/take_edit.h"
#include "tests/unit/midi_testing.h"

namespace {

// A performance: pads on channel 10 and a knob on channel 1 of one port,
// and OSC writes, at the music times of a 60 fps run's logic steps.
Take Performance()
{
    Take take;
    take.name = "take-001";
    int pads = TakeTrackIndex(&take, "pads:out ch 10");
    int knob = TakeTrackIndex(&take, "pads:out ch 1");
    int osc = TakeTrackIndex(&take, "osc");
    const unsigned char hit[3] = {0x99, 36, 100}, release[3] = {0x89, 36, 0};
    const unsigned char turn[3] = {0xB0, 74, 64}, turned[3] = {0xB0, 74, 127};
    TakeAddMIDI(&take, pads, 1000.0 * 61 / 60, hit, 3);
    TakeAddMIDI(&take, knob, 1000.0 * 61 / 60, turn, 3);
    TakeAddSlot(&take, osc, 1000.0 * 90 / 60, 3, 200, 1);
    TakeAddMIDI(&take, pads, 1000.0 * 95 / 60, release, 3);
    TakeAddSlot(&take, osc, 1000.0 * 120 / 60, 4, -5, 0);
    TakeAddMIDI(&take, knob, 1000.0 * 121 / 60, turned, 3);
    return take;
}

std::string Describe(const Take& take)
{
    std::string text;
    for (const TakeEvent& e : take.events) {
        char line[128];
        if (e.size == 3)
            snprintf(line, sizeof line, "%lld %s %02x %d %d\n", (long long)e.tick, take.tracks[e.track].name.c_str(),
                     e.bytes[0], e.bytes[1], e.bytes[2]);
        else
            snprintf(line, sizeof line, "%lld %s slot %d = %d type %d\n", (long long)e.tick,
                     take.tracks[e.track].name.c_str(), e.slot, e.value, e.type);
        text += line;
    }
    return text;
}

TEST(Takes, WrittenAsAFormatOneFileThatOurReaderAndMidoReadBack)
{
    Take take = Performance();
    std::string path = MidiTempPath("take-001.mid"), error;
    ASSERT_TRUE(WriteTake(take, path, &error)) << error;

    Take back;
    ASSERT_TRUE(ReadTake(path, &back, &error)) << error;
    EXPECT_EQ(back.name, "take-001");
    EXPECT_EQ(Describe(back), Describe(take));

    // mido: format 1 at the song's resolution, the tempo first, one named
    // track per port and channel, the MIDI messages as they arrived and each
    // OSC write as an NRPN on channel 16 (0-based 15), at the same ticks.
    std::vector<std::string> mido = RunMido("dump", path);
    ASSERT_FALSE(mido.empty());
    EXPECT_EQ(mido[0], "format=1 tracks=4 division=384");
    auto has = [&](const std::string& line) {
        for (const std::string& l : mido)
            if (l == line) return true;
        return false;
    };
    long t61 = (long)TakeTickDueAt(1000.0 * 61 / 60), t90 = (long)TakeTickDueAt(1500.0);
    for (const std::string& line :
         {std::string("0 0 meta type=81 data=071a00 bpm=128"), "1 " + std::to_string(t61) + " note_on ch=9 note=36 vel=100",
          "2 " + std::to_string(t61) + " cc ch=0 ctrl=74 val=64", "3 " + std::to_string(t90) + " cc ch=15 ctrl=99 val=1",
          "3 " + std::to_string(t90) + " cc ch=15 ctrl=98 val=3", "3 " + std::to_string(t90) + " cc ch=15 ctrl=6 val=65",
          "3 " + std::to_string(t90) + " cc ch=15 ctrl=38 val=72"})
        EXPECT_TRUE(has(line)) << line;
}

TEST(Takes, TicksAreTheLogicStepsMusicTimes)
{
    // Every step of a 60 fps run (and of the 16 ms timer's) lands on a tick
    // that falls due at that step and not at the one before it.
    for (int n = 1; n < 20000; n++) {
        for (double step : {1000.0 / 60.0, 16.0}) {
            double t = n * step, before = (n - 1) * step;
            long long due = (long long)TakeTickMs(TakeTickAt(t));
            ASSERT_LE(due, (long long)t) << t;
            ASSERT_GT(due, (long long)before) << t;
        }
    }
}

TEST(Takes, RecordedTicksFallDueAtTheWholeMillisecondOfTheirStep)
{
    // The studio's idle steps come a fraction of a millisecond apart: an
    // event is kept at the latest tick due by its step's whole millisecond,
    // so that no step of an earlier whole millisecond takes it.
    for (long long us = 0; us < 3000000; us += 37) {
        double t = (double)us / 1000.0;
        int64_t k = TakeTickDueAt(t);
        long long due = (long long)TakeTickMs(k), now = (long long)t;
        ASSERT_LE(due, now) << t;
        ASSERT_GT((long long)TakeTickMs(k + 1), now) << t;
    }
    // Tick floor(10.5 / 1.212) = 8 falls due at 9 ms, a step too soon for
    // one at 10.5 ms; tick 9 (10.908 ms) is due at 10.
    EXPECT_EQ(TakeTickDueAt(10.5), 9);
    EXPECT_EQ((long long)TakeTickMs(TakeTickDueAt(10.5)), 10);
}

TEST(Takes, BrokenFilesAreNamedAndLeftOut)
{
    std::string dir = MidiTempPath("takes");
    std::filesystem::create_directories(dir);
    std::string error;
    Take good = Performance();
    ASSERT_TRUE(WriteTake(good, dir + "/a-good.mid", &error)) << error;
    ASSERT_TRUE(WriteTake(good, dir + "/b-muted.mid", &error)) << error;
    std::ofstream(dir + "/muted.txt") << "b-muted\n";
    std::ofstream(dir + "/c-text.mid") << "not a MIDI file";
    // A slot write without its type and slot.
    Take broken;
    int osc = TakeTrackIndex(&broken, "osc");
    const unsigned char msb[3] = {0xBF, 6, 1}, lsb[3] = {0xBF, 38, 1};
    TakeAddMIDI(&broken, osc, 100.0, msb, 3);
    TakeAddMIDI(&broken, osc, 100.0, lsb, 3);
    ASSERT_TRUE(WriteTake(broken, dir + "/d-nrpn.mid", &error)) << error;
    // Another resolution than the song's.
    MIDI_FILE* mf = midiFileCreate((dir + "/e-ppqn.mid").c_str(), TRUE);
    midiFileSetPPQN(mf, 480);
    midiTrackAddMsg(mf, 1, msgNoteOn, 60, 100);
    midiFileClose(mf);

    std::vector<std::string> problems;
    LoadTakes(dir, &problems);
    ASSERT_EQ(takes.size(), 2u);
    EXPECT_EQ(takes[0].name, "a-good");
    EXPECT_FALSE(takes[0].muted);
    EXPECT_EQ(takes[1].name, "b-muted");
    EXPECT_TRUE(takes[1].muted);
    EXPECT_EQ(PlayingTakes(), 1u);
    struct Expected {
        const char* file;
        const char* reason;
    };
    const Expected expected[] = {
        {"c-text.mid", "not a MIDI file"},
        {"d-nrpn.mid", "lacks its type, slot or value"},
        {"e-ppqn.mid", "480 ticks a quarter, not the song's 384"},
    };
    ASSERT_EQ(problems.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_NE(problems[i].find(expected[i].file), std::string::npos) << problems[i];
        EXPECT_NE(problems[i].find(expected[i].reason), std::string::npos) << problems[i];
    }

    // The mute file follows the takes' state.
    takes[1].muted = false;
    ASSERT_TRUE(SaveTakeMutes(dir, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(dir + "/muted.txt"));
    takes[0].muted = true;
    ASSERT_TRUE(SaveTakeMutes(dir, &error)) << error;
    LoadTakes(dir, &problems);
    EXPECT_TRUE(takes[0].muted);
    EXPECT_FALSE(takes[1].muted);
    takes.clear();
}

class TakePlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        memset(timeline_tracklength, 0, sizeof timeline_tracklength);
        timeline_trackcount = 0;
        std::string path = MidiTempPath("takes-mapping.txt");
        std::string rows = "0,midi-in channel 10 notes,trig\n2,midi-in cc 74,param,0..254\n";
        WriteBytes(path, Bytes(rows.begin(), rows.end()));
        testing::internal::CaptureStdout();
        ParseMIDITimeline(path.c_str());
        testing::internal::GetCapturedStdout();
        ForgetHeldShaderParams();
        ResetShaderParams();
        takes.assign(1, Performance());
        takes_playing = true;
    }
    void TearDown() override
    {
        takes.clear();
        takes_playing = false;
    }

    // The slots after each logic step of a 60 fps run from step `from`.
    static std::vector<std::string> Trace(int from, int to, bool quiet)
    {
        std::vector<std::string> trace;
        for (int n = from; n < to; n++) {
            millis = (float)(n * 1000.0 / 60.0);
            if (quiet)
                UpdateShaderParamsQuietly();
            else
                UpdateShaderParams();
            std::string slots;
            for (int s = 0; s < 5; s++) slots += std::to_string(scene_shader_params[s]) + " ";
            trace.push_back(slots);
        }
        return trace;
    }
};

TEST_F(TakePlayback, APlayedBackTakeWritesWhatThePerformanceWrote)
{
    // A performance at random steps of a 60 fps run: pads and knob through
    // the live rows before each step's pass (as the frame loop drains the
    // input), OSC writes after it (as the live layer's poll applies them),
    // each kept in a take as the studio keeps it.
    takes.clear();
    Take take;
    int pads = TakeTrackIndex(&take, "pads ch 10"), knob = TakeTrackIndex(&take, "pads ch 1");
    int osc = TakeTrackIndex(&take, "osc");
    std::vector<std::string> performed;
    unsigned seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    testing::internal::CaptureStdout();
    for (int n = 0; n < 3000; n++) {
        millis = (float)(n * 1000.0 / 60.0);
        if (next() % 7 == 0) {
            unsigned char m[3] = {0x99, (unsigned char)(36 + next() % 8), (unsigned char)(next() % 2 ? 100 : 0)};
            if (next() % 3 == 0) m[0] = 0xB0, m[1] = 74, m[2] = (unsigned char)(next() % 128);
            ApplyLiveMIDI(m, 3);
            TakeAddMIDI(&take, m[0] == 0xB0 ? knob : pads, millis, m, 3);
        }
        UpdateShaderParams();
        if (next() % 11 == 0) {
            int slot = 3 + (int)(next() % 3), value = (int)(next() % 400) - 200, type = (int)(next() % 2);
            SetShaderParam(slot, value, type);
            TakeAddSlot(&take, osc, millis, slot, value, type);
        }
        std::string slots;
        for (int s = 0; s < 16; s++) slots += std::to_string(scene_shader_params[s]) + ":" +
                                              std::to_string(scene_shader_param_type[s]) + " ";
        performed.push_back(slots);
    }
    testing::internal::GetCapturedStdout();
    std::string path = MidiTempPath("performed.mid"), error;
    ASSERT_TRUE(WriteTake(take, path, &error)) << error;

    // The file played back, without live input, step by step.
    ForgetHeldShaderParams();
    ResetShaderParams();
    takes.assign(1, Take{});
    ASSERT_TRUE(ReadTake(path, &takes[0], &error)) << error;
    int differ = 0, first = -1;
    for (int n = 0; n < 3000; n++) {
        millis = (float)(n * 1000.0 / 60.0);
        UpdateShaderParamsQuietly();
        std::string slots;
        for (int s = 0; s < 16; s++) slots += std::to_string(scene_shader_params[s]) + ":" +
                                              std::to_string(scene_shader_param_type[s]) + " ";
        if (slots != performed[n] && differ++ == 0) first = n;
    }
    EXPECT_EQ(differ, 0) << "first at step " << first;
}

TEST_F(TakePlayback, EventsLandAtTheirStepsAndAReplayFromTheStartAgrees)
{
    testing::internal::CaptureStdout();
    std::vector<std::string> run = Trace(0, 200, false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(run[60], "-1 0 0 0 0 ");
    EXPECT_EQ(run[61], "36 0 128 0 0 ");     // the pad and the knob at the step they came
    EXPECT_EQ(run[90], "36 0 128 200 0 ");   // the OSC write
    EXPECT_EQ(run[95], "-1 0 128 200 0 ");   // the pad released
    EXPECT_EQ(run[121], "-1 0 254 200 -5 ");

    // A jump replays the run quietly from the start: the same slots at
    // every step, and nothing of the takes is held for the live input.
    for (int landing : {61, 100, 150}) {
        ResetShaderParams();
        std::vector<std::string> replay = Trace(0, landing + 1, true);
        EXPECT_EQ(replay.back(), run[landing]) << landing;
    }
    ResetShaderParams();
    RestoreHeldShaderParams();
    EXPECT_EQ(scene_shader_params[2], 0);

    // A muted take plays nothing.
    takes[0].muted = true;
    ResetShaderParams();
    EXPECT_EQ(Trace(0, 200, true).back(), "-1 0 0 0 0 ");
}

}  // namespace

namespace {

// The take's events as "tick:note" (MIDI) or "tick:sN" (slot writes), with
// a '*' on the selected ones.
std::string Events(const Take& take)
{
    std::string text;
    for (const TakeEvent& e : take.events) {
        if (!text.empty()) text += " ";
        text += std::to_string(e.tick) + ":" + (e.size == 3 ? std::to_string(e.bytes[1]) : "s" + std::to_string(e.slot));
        if (e.selected) text += "*";
    }
    return text;
}

Take Hits()
{
    Take take;
    take.name = "hits";
    int pads = TakeTrackIndex(&take, "pads ch 10");
    for (int i = 0; i < 4; i++) {
        const unsigned char hit[3] = {0x99, (unsigned char)(36 + i), 100};
        TakeAddMIDI(&take, pads, TakeTickMs(100 + 200 * i), hit, 3);
    }
    return take;
}

TEST(TakeEdits, EachEditGivesTheExpectedFile)
{
    struct Case {
        const char* what;
        void (*edit)(Take*);
        const char* expected;
    };
    const Case cases[] = {
        {"a click selects the nearest event", [](Take* t) { TakeSelectNear(t, 290, 20); },
         "100:36 300:37* 500:38 700:39"},
        {"a click too far selects nothing", [](Take* t) { TakeSelectNear(t, 400, 20); },
         "100:36 300:37 500:38 700:39"},
        {"a range selects what lies in it", [](Take* t) { TakeSelectRange(t, 650, 250); },
         "100:36 300:37* 500:38* 700:39"},
        {"a move keeps time order", [](Take* t) { TakeSelectNear(t, 100, 5); TakeMoveSelection(t, 450); },
         "300:37 500:38 550:36* 700:39"},
        {"no move before the start", [](Take* t) { TakeSelectRange(t, 0, 400); TakeMoveSelection(t, -250); },
         "0:36* 50:37* 500:38 700:39"},
        {"delete", [](Take* t) { TakeSelectRange(t, 250, 550); TakeDeleteSelection(t); }, "100:36 700:39"},
        {"quantize to 16ths (96 ticks)", [](Take* t) { TakeSelectRange(t, 0, 800); TakeQuantizeSelection(t, 96); },
         "96:36* 288:37* 480:38* 672:39*"},
        {"quantize moves only the selection", [](Take* t) { TakeSelectNear(t, 500, 5); TakeQuantizeSelection(t, 384); },
         "100:36 300:37 384:38* 700:39"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Take take = Hits();
        c.edit(&take);
        EXPECT_EQ(Events(take), c.expected);
        // What is saved is what the file then holds (the selection is not kept).
        std::string path = MidiTempPath("edited.mid"), error;
        ASSERT_TRUE(WriteTake(take, path, &error)) << error;
        Take back;
        ASSERT_TRUE(ReadTake(path, &back, &error)) << error;
        TakeSelectNone(&take);
        EXPECT_EQ(Events(back), Events(take));
    }
}

TEST_F(TakePlayback, CuedTakesGoOnFromTheClockWithoutApplyingWhatWasDue)
{
    // The takes read again while the show plays (a take just written):
    // cued at the present clock, the next step applies only what falls due
    // after it, not every earlier event at once.
    ResetShaderParams();
    Trace(0, 100, true);
    scene_shader_params[0] = 7;   // what the show holds at step 99, not the take's
    CueTakes((long long)(99 * 1000.0 / 60.0));
    EXPECT_EQ(Trace(100, 101, true).back(), "7 0 128 200 0 ");
    EXPECT_EQ(Trace(101, 122, true).back(), "7 0 254 200 -5 ");
    // Rewound instead, the next step applies them all again.
    ResetShaderParams();
    Trace(0, 100, true);
    scene_shader_params[0] = 7;
    RewindTakes();
    EXPECT_EQ(Trace(100, 101, true).back(), "-1 0 128 200 0 ");
}

}  // namespace
