// The generated soundtrack as the show plays it: data/music/velorinta.mp3,
// decoded, measured with libebur128 and against the song it was made from,
// data/music/music.mid. Both are read as generated, so the checks hold for
// whatever the song is.
#include <gtest/gtest.h>

#include <ebur128.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tools/lib/midi_synth.h"
#include "tools/lib/mp3encode.h"
#include "tools/lib/tone_lines.h"

namespace {

const char* const SOUNDTRACK = "data/music/velorinta.mp3";
const char* const SONG = "data/music/music.mid";
const double PI = 3.14159265358979323846;

// Decoded once for all tests.
const DecodedMP3& Soundtrack()
{
    static DecodedMP3 decoded;
    static bool done = false;
    if (!done) {
        std::string error;
        done = true;
        EXPECT_TRUE(DecodeMP3(SOUNDTRACK, &decoded, &error)) << error;
    }
    return decoded;
}

TEST(SoundtrackMaster, LoudnessTruePeakBitRateAndLength)
{
    const DecodedMP3& mp3 = Soundtrack();
    ASSERT_EQ(mp3.channels, 2);
    ASSERT_EQ(mp3.rate, 44100);
    double seconds = (double)mp3.Frames() / mp3.rate;
    // The last scene runs to 320 s; the show's one-time request for byte
    // 57000000 (323.13 s) must lie past the end.
    EXPECT_GE(seconds, 320.0);
    EXPECT_LE(seconds, 323.0);
    EXPECT_TRUE(mp3.constant_bitrate);
    EXPECT_GE(mp3.kbps, 192);

    ebur128_state* meter = ebur128_init(2, 44100, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    ASSERT_NE(meter, nullptr);
    ASSERT_EQ(ebur128_add_frames_float(meter, mp3.samples.data(), mp3.Frames()), EBUR128_SUCCESS);
    double lufs = 0.0, left = 0.0, right = 0.0;
    ASSERT_EQ(ebur128_loudness_global(meter, &lufs), EBUR128_SUCCESS);
    ASSERT_EQ(ebur128_true_peak(meter, 0, &left), EBUR128_SUCCESS);
    ASSERT_EQ(ebur128_true_peak(meter, 1, &right), EBUR128_SUCCESS);
    ebur128_destroy(&meter);
    double dbtp = 20.0 * std::log10(std::max(left, right));
    printf("soundtrack: %.3f s, %d kbit/s%s, %.2f LUFS integrated, true peak %.2f dBTP\n", seconds, mp3.kbps,
           mp3.constant_bitrate ? " constant" : " variable", lufs, dbtp);
    EXPECT_NEAR(lufs, -14.0, 1.0);
    EXPECT_LE(dbtp, -1.0);
}

// --- Steady tones -----------------------------------------------------------------

// No narrow line above 2.5 kHz stands 15 dB out of the mix around it in 80 %
// of the frames of any 10-second window (tools/lib/tone_lines.h): a tone that
// steady is heard as a whistle, as a pure partial in every ride hit was.
TEST(SoundtrackMaster, NoSteadyToneAbove2500HzStandsOutOfTheMix)
{
    const DecodedMP3& mp3 = Soundtrack();
    ASSERT_EQ(mp3.channels, 2);
    std::vector<float> mono = MonoMix(mp3.samples);
    ToneLine worst = WorstToneLine(MeasureToneExcess(mono, mp3.rate));
    printf("tone lines: worst %.0f %% of frames at %.1f Hz, %.0f-%.0f s (median excess %+.1f dB)\n",
           100.0 * worst.fraction, worst.hz, worst.start, worst.start + ToneRule().window_seconds, worst.excess_db);
    EXPECT_LT(worst.fraction, 0.8) << "a steady tone at " << worst.hz << " Hz from " << worst.start << " s";

    // The measure hears a whistle in this mix: a steady 3.2 kHz sine at
    // -35 dBFS, about as far out of the mix as the old ride's sine stood,
    // added to 20 s of the song where its high band is busiest (the red
    // circle's ride, hats and snare).
    const size_t from = 270 * (size_t)mp3.rate, length = 20 * (size_t)mp3.rate;
    ASSERT_GE(mono.size(), from + length);
    std::vector<float> whistled(mono.begin() + from, mono.begin() + from + length);
    const double amplitude = std::pow(10.0, -35.0 / 20.0);
    for (size_t i = 0; i < whistled.size(); i++)
        whistled[i] += (float)(amplitude * std::sin(2.0 * PI * 3200.0 * (double)i / mp3.rate));
    ToneLine whistle = WorstToneLine(MeasureToneExcess(whistled, mp3.rate));
    EXPECT_GE(whistle.fraction, 0.9);
    EXPECT_NEAR(whistle.hz, 3200.0, 3.0);
}

// --- Kick onsets ----------------------------------------------------------------

// The times in seconds of the song's kicks (note 36 on the drum channel, 10),
// read with an independent MIDI reader (Python's mido) and its tempo map.
std::vector<double> KickSeconds(const std::string& path)
{
    ChildProcess child;
    const std::string script =
        "import sys, mido\n"
        "t = 0.0\n"
        "for msg in mido.MidiFile(sys.argv[1]):\n"
        "    t += msg.time\n"
        "    if msg.type == 'note_on' and msg.channel == 9 and msg.note == 36 and msg.velocity > 0:\n"
        "        print(repr(t))\n";
    // The Debian interpreter, which has python3-mido.
    EXPECT_TRUE(StartChild(&child, {"/usr/bin/python3", "-c", script, path}, "."));
    EXPECT_TRUE(WaitForExit(&child, 60.0));
    EXPECT_EQ(child.status, 0) << child.err;
    std::vector<double> times;
    std::istringstream lines(child.out);
    for (double t; lines >> t;) times.push_back(t);
    return times;
}

// A second-order section (the cookbook's low- and high-pass at Q 0.707).
struct Biquad {
    double b0, b1, b2, a1, a2;
    static Biquad Make(bool high, double hz, double rate)
    {
        double w = 2.0 * PI * hz / rate, c = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0);
        double a0 = 1.0 + alpha, b = high ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
        return {b / a0, (high ? -2.0 * b : 2.0 * b) / a0, b / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
    }
    // Runs forward, then backward: no phase shift, so onsets stay in place.
    void ZeroPhase(std::vector<double>* x) const
    {
        auto pass = [this](auto begin, auto end) {
            double z1 = 0.0, z2 = 0.0;
            for (auto it = begin; it != end; ++it) {
                double in = *it, out = b0 * in + z1;
                z1 = b1 * in - a1 * out + z2;
                z2 = b2 * in - a2 * out;
                *it = out;
            }
        };
        pass(x->begin(), x->end());
        pass(x->rbegin(), x->rend());
    }
};

// The mean of a stereo signal's two channels, after `delay` frames of silence.
template <typename Sample>
std::vector<double> Mono(const std::vector<Sample>& stereo, double full_scale, size_t delay = 0)
{
    std::vector<double> mono(delay + stereo.size() / 2, 0.0);
    for (size_t i = 0; i < stereo.size() / 2; i++)
        mono[delay + i] = 0.5 * ((double)stereo[i * 2] + (double)stereo[i * 2 + 1]) / full_scale;
    return mono;
}

// The low band, 30-300 Hz, where the kick's falling sine lives (the
// hi-hats, pads and lead are gone), at a quarter of the rate.
const int DECIMATION = 4;

std::vector<double> LowBand(std::vector<double> mono, int rate)
{
    Biquad::Make(true, 30.0, rate).ZeroPhase(&mono);
    Biquad::Make(false, 300.0, rate).ZeroPhase(&mono);
    std::vector<double> low(mono.size() / DECIMATION);
    for (size_t i = 0; i < low.size(); i++) low[i] = mono[i * DECIMATION];
    return low;
}

// Finds kicks by their known waveform. The template is our synthesizer's
// own kick, rendered alone from a MIDI file and cut from just before its
// note time (the low band's filters spread it a little) to 60 ms after. Near
// each expected time the soundtrack's low band is compared with the template
// at every lag within the search window (normalized cross-correlation); the
// best match is where that kick starts. The falling pitch makes the match
// sharp: one period earlier or later the template no longer fits.
struct KickFinder {
    int rate;                 // of the low band
    std::vector<double> low;  // the soundtrack's low band
    std::vector<double> kick; // the template, unit energy
    long preroll;             // template samples before the note time

    KickFinder(const DecodedMP3& mp3, const std::vector<double>& kick_template, long preroll_samples,
               size_t delay_frames = 0)
        : rate(mp3.rate / DECIMATION),
          low(LowBand(Mono(mp3.samples, 1.0, delay_frames), mp3.rate)),
          kick(kick_template), preroll(preroll_samples)
    {
    }

    // The kick nearest `seconds`, searched within ±window seconds.
    double Near(double seconds, double window) const
    {
        long center = std::lround(seconds * rate), reach = std::lround(window * rate);
        long best = center;
        double match = -2.0;
        for (long at = center - reach; at <= center + reach; at++) {
            long from = at - preroll;
            if (from < 0 || from + (long)kick.size() > (long)low.size()) continue;
            double dot = 0.0, energy = 0.0;
            for (size_t k = 0; k < kick.size(); k++) {
                double v = low[from + k];
                dot += v * kick[k];
                energy += v * v;
            }
            double c = energy > 0.0 ? dot / std::sqrt(energy) : 0.0;
            if (c > match) {
                match = c;
                best = at;
            }
        }
        return (double)best / rate;
    }
};

// Our synthesizer's kick (velocity 100) rendered alone, in the low band,
// from 5 ms before its note time to 60 ms after, at unit energy.
std::vector<double> KickTemplate(long* preroll)
{
    char pattern[] = "/tmp/vornak-kick-XXXXXX";
    if (!mkdtemp(pattern)) {
        ADD_FAILURE() << "cannot make a temporary folder";
        return {};
    }
    std::string dir = pattern, path = dir + "/kick.mid";
    // At mido's default tempo (500000 us per quarter) tick 768 is 1 s.
    const std::string script =
        "import sys, mido\n"
        "mid = mido.MidiFile(ticks_per_beat=384)\n"
        "track = mido.MidiTrack()\n"
        "mid.tracks.append(track)\n"
        "track.append(mido.Message('note_on', channel=9, note=36, velocity=100, time=768))\n"
        "track.append(mido.Message('note_off', channel=9, note=36, time=96))\n"
        "mid.save(sys.argv[1])\n";
    ChildProcess child;
    EXPECT_TRUE(StartChild(&child, {"/usr/bin/python3", "-c", script, path}, "."));
    EXPECT_TRUE(WaitForExit(&child, 60.0));
    EXPECT_EQ(child.status, 0) << child.err;

    // Far below the limiter's ceiling, so the kick keeps its own shape.
    MasterSettings quiet;
    quiet.target_lufs = -40.0;
    std::vector<int16_t> pcm;
    std::string error;
    EXPECT_TRUE(RenderMIDIFile(path.c_str(), 44100, 2.0, &pcm, &error, quiet)) << error;
    std::filesystem::remove_all(dir);
    if (pcm.empty()) return {};

    std::vector<double> low = LowBand(Mono(pcm, 32768.0), 44100);
    int rate = 44100 / DECIMATION;
    *preroll = std::lround(0.005 * rate);
    std::vector<double> kick(low.begin() + rate - *preroll, low.begin() + rate + std::lround(0.060 * rate));
    double energy = 0.0;
    for (double v : kick) energy += v * v;
    for (double& v : kick) v /= std::sqrt(energy);
    return kick;
}

struct Offsets {
    double largest = 0.0, at = 0.0, mean = 0.0;  // largest |offset| and its kick's time; mean offset
};

Offsets KickOffsets(const KickFinder& finder, const std::vector<double>& kicks)
{
    Offsets o;
    for (double t : kicks) {
        double offset = finder.Near(t, 0.060) - t;
        o.mean += offset / (double)kicks.size();
        if (std::fabs(offset) > std::fabs(o.largest)) {
            o.largest = offset;
            o.at = t;
        }
    }
    return o;
}

TEST(SoundtrackMaster, KickOnsetsLieOnTheKickNotesOverTheWholeSong)
{
    std::vector<double> kicks = KickSeconds(SONG);
    ASSERT_FALSE(kicks.empty()) << SONG << " has no kick (note 36 on channel 10)";
    long preroll = 0;
    std::vector<double> kick = KickTemplate(&preroll);
    ASSERT_FALSE(kick.empty());
    const DecodedMP3& mp3 = Soundtrack();
    ASSERT_EQ(mp3.channels, 2);
    ASSERT_GT((double)mp3.Frames() / mp3.rate, kicks.back() + 0.1);

    Offsets o = KickOffsets(KickFinder(mp3, kick, preroll), kicks);
    printf("kicks: %zu; largest onset offset %+.2f ms (kick at %.3f s), mean %+.2f ms\n", kicks.size(),
           o.largest * 1000.0, o.at, o.mean * 1000.0);
    EXPECT_LE(std::fabs(o.largest), 0.005) << "kick at " << o.at << " s";

    // The finder follows the sound, not the expected times: the same
    // soundtrack 25 ms late (an encoder's delay left in) is reported late.
    Offsets late = KickOffsets(KickFinder(mp3, kick, preroll, (size_t)(0.025 * mp3.rate)), kicks);
    printf("kicks 25 ms late: largest offset %+.2f ms, mean %+.2f ms\n", late.largest * 1000.0,
           late.mean * 1000.0);
    EXPECT_NEAR(late.mean, o.mean + 0.025, 0.001);
}

}  // namespace
