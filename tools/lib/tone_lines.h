// Steady tones that stand out of the spectrum around them: the measure of a
// whistle in the soundtrack.
//
//     ToneExcessMap map = MeasureToneExcess(mono, 44100);
//     ToneLine worst = WorstToneLine(map);           // the whole sound
//     ToneLine red = WorstToneLine(map, {}, 264, 300);  // one stretch of it
//     if (worst.fraction >= 0.8) ... a whistle at worst.hz from worst.start
//
// A cymbal's or a hi-hat's wash fills its band evenly: no single frequency
// stands far above those beside it. A pure partial that rings through hit
// after hit does, and at the same frequency frame after frame; the ear hears
// it as one steady tone, a fault rather than a cymbal. The measure:
//
// - The sound is cut into frames of 0.2 s, without overlap; each is
//   Hann-windowed and zero-padded to the next power of two (16384 samples at
//   44.1 kHz: bins 2.7 Hz apart).
// - A bin's excess is its power over the mean power of the bins within
//   ±300 Hz of it, in dB, leaving out its own ±2 frame-length bins (the
//   window's main lobe, where a pure tone's own power lies). The mean power
//   around a tone is what masks it: a partial among others as strong (a
//   chord's harmonics, a cymbal's crowd of partials) does not stand out,
//   though it stands far above the quiet floor between them.
//   Bins from 2.5 kHz to 15.5 kHz are measured: an MP3 encoder cuts the
//   band off higher up (16-20 kHz, by bit rate), and whatever lies just
//   under the cut would seem to stand out of the empty band beyond it.
// - A line stands at a bin in a frame when that bin or one beside it (±1:
//   a line that wanders by a bin is still there) exceeds 15 dB.
// - For every 10-second window starting on a whole second, and every bin,
//   the fraction of the window's frames in which a line stands there. The
//   figure is the largest fraction, with its bin and window: 0.8 or more
//   means a steady tone that the ear picks out of the mix.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// How the spectrum is framed and which bins are measured.
struct ToneAnalysis {
    double frame_seconds = 0.2;
    double low_hz = 2500.0, high_hz = 15500.0;  // the bins measured
    double neighbourhood_hz = 300.0;            // either side of a bin
};

// How far each measured bin stands above its neighbourhood, frame by frame.
struct ToneExcessMap {
    double frame_seconds = 0.0;
    double bin_hz = 0.0;  // the distance between two bins
    int first_bin = 0;    // the FFT bin of column 0
    int bins = 0;         // columns: measured bins
    size_t frames = 0;    // rows
    std::vector<float> excess_db;  // frames × bins

    float At(size_t frame, int column) const { return excess_db[frame * bins + column]; }
    double Hz(int column) const { return (first_bin + column) * bin_hz; }
};

// Measures a mono sound (full scale 1.0) at the given rate. Samples after
// the last whole frame are left out.
ToneExcessMap MeasureToneExcess(const std::vector<float>& mono, int rate,
                                const ToneAnalysis& analysis = ToneAnalysis());

// When a bin holds a line, and over what stretch its frames are counted.
struct ToneRule {
    double excess_db = 15.0;
    int tolerance_bins = 1;
    double window_seconds = 10.0, step_seconds = 1.0;
};

// A bin's worst window.
struct ToneLine {
    double fraction = 0.0;   // of the window's frames that hold a line at hz
    double hz = 0.0;
    double start = 0.0;      // the window's start in seconds
    double excess_db = 0.0;  // the median over the window's frames of the bin's excess (±tolerance)
};

// For every measured bin, its worst window among those that lie within
// [from, to] seconds (the windows start at multiples of step_seconds; a
// stretch shorter than a window is one window).
std::vector<ToneLine> ToneLinesByBin(const ToneExcessMap& map, const ToneRule& rule = ToneRule(),
                                     double from = 0.0, double to = HUGE_VAL);

// The worst of ToneLinesByBin: the largest fraction (among equals, the
// largest excess).
ToneLine WorstToneLine(const ToneExcessMap& map, const ToneRule& rule = ToneRule(), double from = 0.0,
                       double to = HUGE_VAL);

// The mean of an interleaved stereo sound's two channels.
std::vector<float> MonoMix(const std::vector<float>& stereo);
