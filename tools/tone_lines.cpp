// Reports the steady tones that stand out of a sound's spectrum (the
// measure in tools/lib/tone_lines.h): the worst line over the whole sound
// and over each stretch given, and the strongest lines at different
// frequencies. Not part of the data build; run by hand:
//     tone_lines FILE [FROM-TO ...]
//     build/tools/tone_lines data/music/velorinta.mp3 264-300
// FILE is an MP3 (decoded as the show plays it) or a MIDI file (rendered
// with the soundtrack's synthesizer, its release tails included, without the
// encoder). TONE_TOP=N lists N lines instead of 5. TONE_PNG=FILE also draws
// the measure as a picture: time runs left to right (a column per frame),
// frequency bottom to top (a row per 4 bins, 2.5 kHz at the bottom), and a
// pixel is as bright as its bins stand above their neighbourhood (0-30 dB);
// a steady tone is a bright horizontal line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/lib/midi_synth.h"
#include "tools/lib/mp3encode.h"
#include "tools/lib/tone_lines.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

const int MIDI_RATE = 44100;
const double MIDI_TAIL_SECONDS = 1.5;

bool EndsWith(const std::string& s, const std::string& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool LoadMono(const std::string& path, std::vector<float>* mono, int* rate, std::string* error)
{
    if (EndsWith(path, ".mid") || EndsWith(path, ".midi")) {
        double seconds = MIDIFileSeconds(path.c_str());
        std::vector<int16_t> pcm;
        if (seconds < 0 || !RenderMIDIFile(path.c_str(), MIDI_RATE, seconds + MIDI_TAIL_SECONDS, &pcm, error))
            return false;
        mono->resize(pcm.size() / 2);
        for (size_t i = 0; i < mono->size(); i++) (*mono)[i] = (float)(pcm[2 * i] + pcm[2 * i + 1]) / 65536.0f;
        *rate = MIDI_RATE;
        return true;
    }
    DecodedMP3 mp3;
    if (!DecodeMP3(path, &mp3, error)) return false;
    if (mp3.channels == 2) *mono = MonoMix(mp3.samples);
    else *mono = mp3.samples;
    *rate = mp3.rate;
    return true;
}

// window: the length of the line's window in seconds.
void PrintLine(const char* what, const ToneLine& line, double window)
{
    printf("%-22s %5.1f %% of frames at %7.1f Hz, %6.1f-%6.1f s, median excess %+5.1f dB%s\n", what,
           100.0 * line.fraction, line.hz, line.start, line.start + window, line.excess_db,
           line.fraction >= 0.8 ? "  << a steady tone" : "");
}

// The strongest lines, each the largest fraction within 50 Hz either side.
void PrintTop(const ToneExcessMap& map, const ToneRule& rule, int top)
{
    std::vector<ToneLine> lines = ToneLinesByBin(map, rule);
    std::vector<int> order(lines.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = (int)i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lines[a].fraction > lines[b].fraction; });
    std::vector<double> shown;
    for (int i : order) {
        if ((int)shown.size() >= top || lines[i].fraction <= 0.0) break;
        bool near = std::any_of(shown.begin(), shown.end(), [&](double hz) { return std::abs(hz - lines[i].hz) < 50.0; });
        if (near) continue;
        shown.push_back(lines[i].hz);
        PrintLine("  line", lines[i], rule.window_seconds);
    }
}

bool WriteExcessPicture(const ToneExcessMap& map, const char* path)
{
    const int BINS_PER_ROW = 4;
    const float FULL_DB = 30.0f;
    int width = (int)map.frames, height = map.bins / BINS_PER_ROW;
    if (width <= 0 || height <= 0) return false;
    std::vector<unsigned char> grey((size_t)width * height);
    for (int row = 0; row < height; row++)
        for (int x = 0; x < width; x++) {
            float db = 0.0f;
            for (int k = 0; k < BINS_PER_ROW; k++) db = std::max(db, map.At((size_t)x, row * BINS_PER_ROW + k));
            grey[(size_t)(height - 1 - row) * width + x] = (unsigned char)(std::min(db, FULL_DB) / FULL_DB * 255.0f);
        }
    return stbi_write_png(path, width, height, 1, grey.data(), width) != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: tone_lines FILE.mp3|FILE.mid [FROM-TO ...]\n");
        return 2;
    }
    std::vector<float> mono;
    int rate = 0;
    std::string error;
    if (!LoadMono(argv[1], &mono, &rate, &error)) {
        fprintf(stderr, "tone_lines: %s\n", error.c_str());
        return 1;
    }
    ToneAnalysis analysis;
    ToneRule rule;
    ToneExcessMap map = MeasureToneExcess(mono, rate, analysis);
    printf("%s: %.3f s at %d Hz; %zu frames of %.3f s, bins %.2f Hz apart, %.0f-%.0f Hz; a line stands %.0f dB "
           "above the mean power within %.0f Hz (±%d bins)\n",
           argv[1], (double)mono.size() / rate, rate, map.frames, map.frame_seconds, map.bin_hz, map.Hz(0),
           map.Hz(map.bins - 1), rule.excess_db, analysis.neighbourhood_hz, rule.tolerance_bins);
    PrintLine("worst window", WorstToneLine(map, rule), rule.window_seconds);
    for (int i = 2; i < argc; i++) {
        double from = 0.0, to = 0.0;
        if (sscanf(argv[i], "%lf-%lf", &from, &to) != 2 || to <= from) {
            fprintf(stderr, "tone_lines: %s is not a stretch FROM-TO in seconds\n", argv[i]);
            return 2;
        }
        std::string what = std::string("within ") + argv[i] + " s";
        PrintLine(what.c_str(), WorstToneLine(map, rule, from, to), std::min(rule.window_seconds, to - from));
    }
    const char* top = getenv("TONE_TOP");
    printf("strongest lines:\n");
    PrintTop(map, rule, top ? atoi(top) : 5);
    const char* png = getenv("TONE_PNG");
    if (png && !WriteExcessPicture(map, png)) {
        fprintf(stderr, "tone_lines: cannot write %s\n", png);
        return 1;
    }
    return 0;
}
