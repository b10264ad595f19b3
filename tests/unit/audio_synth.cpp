// The soundtrack synthesizer on MIDI files written by an independent tool
// (Python's mido): notes sound exactly when the file's tempo map says, the
// output has the requested length, and the same file renders the same.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tools/lib/midi_synth.h"

namespace {

const int RATE = 44100;

std::string TempDir()
{
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/vornak-synth-XXXXXX";
        dir = mkdtemp(pattern);
    }
    return dir;
}

struct RemoveTempDir : ::testing::Environment {
    void TearDown() override { std::filesystem::remove_all(TempDir()); }
};
const auto* remove_temp_dir = ::testing::AddGlobalTestEnvironment(new RemoveTempDir);

// Writes a MIDI file with mido from the body of a Python function that
// fills `track` (384 ticks per quarter; a tempo of 465408 us per quarter is
// already in place at tick 0).
std::string WriteMIDI(const std::string& name, const std::string& body)
{
    std::string script = TempDir() + "/" + name + ".py";
    std::string path = TempDir() + "/" + name + ".mid";
    std::ofstream(script) << "import mido\n"
                             "mid = mido.MidiFile(ticks_per_beat=384)\n"
                             "track = mido.MidiTrack()\n"
                             "mid.tracks.append(track)\n"
                             "track.append(mido.MetaMessage('set_tempo', tempo=465408, time=0))\n"
                          << body << "mid.save('" << path << "')\n";
    // The Debian interpreter, which has python3-mido.
    EXPECT_EQ(RunShell("/usr/bin/python3 " + script), 0);
    return path;
}

// The first sample frame that is not silent.
size_t Onset(const std::vector<int16_t>& pcm)
{
    for (size_t i = 0; i < pcm.size(); i++)
        if (pcm[i] != 0) return i / 2;
    return pcm.size() / 2;
}

TEST(AudioSynth, NotesSoundWhenTheTempoMapSaysAndNotBefore)
{
    struct Case {
        const char* name;
        std::string body;
        double seconds;  // when the first note starts
    } cases[] = {
        {"piano", "track.append(mido.Message('program_change', program=0, time=0))\n"
                  "track.append(mido.Message('note_on', note=60, velocity=100, time=1000))\n"
                  "track.append(mido.Message('note_off', note=60, time=384))\n",
         1000 * 0.001212},
        {"kick", "track.append(mido.Message('note_on', channel=9, note=36, velocity=120, time=3000))\n"
                 "track.append(mido.Message('note_on', channel=9, note=36, velocity=0, time=10))\n",
         3000 * 0.001212},
        {"tempo-change", "track.append(mido.MetaMessage('set_tempo', tempo=250000, time=500))\n"
                         "track.append(mido.Message('program_change', channel=3, program=81, time=0))\n"
                         "track.append(mido.Message('note_on', channel=3, note=72, velocity=90, time=500))\n"
                         "track.append(mido.Message('note_off', channel=3, note=72, time=200))\n",
         500 * 465408.0 / 384 / 1e6 + 500 * 250000.0 / 384 / 1e6},
        {"second-track", "other = mido.MidiTrack()\n"
                         "mid.tracks.append(other)\n"
                         "other.append(mido.Message('program_change', channel=4, program=11, time=0))\n"
                         "other.append(mido.Message('note_on', channel=4, note=65, velocity=80, time=2000))\n"
                         "other.append(mido.Message('note_off', channel=4, note=65, time=384))\n",
         2000 * 0.001212},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = WriteMIDI(c.name, c.body);
        std::vector<int16_t> pcm;
        std::string error;
        ASSERT_TRUE(RenderMIDIFile(path.c_str(), RATE, 6.0, &pcm, &error)) << error;
        ASSERT_EQ(pcm.size(), 6u * RATE * 2);
        size_t expected = (size_t)std::llround(c.seconds * RATE);
        size_t onset = Onset(pcm);
        EXPECT_GE(onset, expected);
        EXPECT_LE(onset, expected + RATE / 2000);  // within half a millisecond
        // And it is a real sound, not a click: loud somewhere in its first 100 ms.
        int peak = 0;
        for (size_t i = onset * 2; i < (onset + RATE / 10) * 2 && i < pcm.size(); i++)
            peak = std::max(peak, std::abs((int)pcm[i]));
        EXPECT_GT(peak, 10000);
    }
}

TEST(AudioSynth, RendersTheSameSamplesEveryTimeAndFadesASongCutShort)
{
    std::string path = WriteMIDI("chord", "track.append(mido.Message('program_change', program=89, time=0))\n"
                                          "for n in (50, 53, 57):\n"
                                          "    track.append(mido.Message('note_on', note=n, velocity=90, time=0))\n"
                                          "track.append(mido.Message('note_off', note=50, time=1536))\n"
                                          "track.append(mido.Message('note_off', note=53, time=0))\n"
                                          "track.append(mido.Message('note_off', note=57, time=0))\n");
    std::vector<int16_t> first, second, cut;
    ASSERT_TRUE(RenderMIDIFile(path.c_str(), RATE, 4.0, &first, nullptr));
    ASSERT_TRUE(RenderMIDIFile(path.c_str(), RATE, 4.0, &second, nullptr));
    EXPECT_EQ(first, second);

    // Cut at 1.5 s while the chord still sounds: exactly 1.5 s, ending in silence.
    ASSERT_TRUE(RenderMIDIFile(path.c_str(), RATE, 1.5, &cut, nullptr));
    ASSERT_EQ(cut.size(), (size_t)(1.5 * RATE) * 2);
    EXPECT_EQ(cut[cut.size() - 1], 0);
    EXPECT_EQ(cut[cut.size() - 2], 0);
}

TEST(AudioSynth, AnUnreadableFileIsReported)
{
    std::string text = TempDir() + "/not-midi.mid";
    std::ofstream(text) << "not a MIDI file";
    for (const std::string& path : {TempDir() + "/missing.mid", text}) {
        std::vector<int16_t> pcm;
        std::string error;
        EXPECT_FALSE(RenderMIDIFile(path.c_str(), RATE, 1.0, &pcm, &error));
        EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
        EXPECT_EQ(MIDIFileSeconds(path.c_str()), -1.0);
    }
}

}  // namespace
