#include "tools/lib/midi_synth.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "midi/midifile.h"

namespace {

const double PI = 3.14159265358979323846;
const int DRUM_CHANNEL = 9;  // channel 10, counted from 0

// --- The song: notes with times in seconds ----------------------------------

struct TempoMap {
    int ppqn = 384;
    std::map<DWORD, double> us_per_quarter;  // from tick on; always has tick 0

    double Seconds(DWORD tick) const
    {
        double seconds = 0.0;
        for (auto it = us_per_quarter.begin(); it != us_per_quarter.end() && it->first < tick; ++it) {
            auto next = std::next(it);
            DWORD to = next == us_per_quarter.end() ? tick : std::min(tick, next->first);
            seconds += (double)(to - it->first) * it->second / ppqn / 1e6;
        }
        return seconds;
    }
};

enum EventKind { NOTE_ON, NOTE_OFF, CONTROL, PROGRAM };

struct Event {
    DWORD tick;
    int track, order;
    EventKind kind;
    int channel;  // 0-15
    int a, b;     // note and velocity, controller and value, or program
};

struct Voice {
    double start = 0.0, end = -1.0;  // seconds; end < 0 while the note is held
    int channel = 0, note = 0, velocity = 0, program = 0;
    double gain = 1.0, pan = 0.5;    // pan 0 left, 1 right
};

struct Song {
    TempoMap tempo;
    std::vector<Voice> voices;
    double end_seconds = 0.0;
};

bool ReadEvents(const char* path, TempoMap* tempo, std::vector<Event>* events, DWORD* last_tick,
                std::string* error)
{
    MIDI_FILE* mf = midiFileOpen(path);
    if (!mf) {
        *error = std::string("cannot read MIDI file ") + path;
        return false;
    }
    tempo->ppqn = midiFileGetPPQN(mf);
    if (tempo->ppqn <= 0 || tempo->ppqn > 32767) {
        midiFileClose(mf);
        *error = "only files timed in ticks per quarter note are supported";
        return false;
    }
    tempo->us_per_quarter[0] = 500000.0;
    *last_tick = 0;
    MIDI_MSG msg;
    midiReadInitMessage(&msg);
    int order = 0;
    for (int t = 0; t < midiReadGetNumTracks(mf); t++) {
        while (midiReadGetNextMessage(mf, t, &msg)) {
            DWORD tick = msg.dwAbsPos;
            *last_tick = std::max(*last_tick, tick);
            Event e = {tick, t, order++, NOTE_ON, 0, 0, 0};
            switch (msg.iType) {
            case msgNoteOn:
                e.channel = msg.MsgData.NoteOn.iChannel - 1;
                e.a = msg.MsgData.NoteOn.iNote;
                e.b = msg.MsgData.NoteOn.iVolume;
                e.kind = e.b > 0 ? NOTE_ON : NOTE_OFF;  // velocity 0 ends the note
                break;
            case msgNoteOff:
                e.kind = NOTE_OFF;
                e.channel = msg.MsgData.NoteOff.iChannel - 1;
                e.a = msg.MsgData.NoteOff.iNote;
                break;
            case msgSetParameter:
                e.kind = CONTROL;
                e.channel = msg.MsgData.NoteParameter.iChannel - 1;
                e.a = msg.MsgData.NoteParameter.iControl;
                e.b = msg.MsgData.NoteParameter.iParam;
                break;
            case msgSetProgram:
                e.kind = PROGRAM;
                e.channel = msg.MsgData.ChangeProgram.iChannel - 1;
                e.a = msg.MsgData.ChangeProgram.iProgram;
                break;
            case msgMetaEvent:
                // The exact tempo comes from the raw bytes: FF 51 03 tt tt tt.
                if (msg.MsgData.MetaEvent.iType == metaSetTempo && msg.iMsgSize >= 6 && msg.data) {
                    const BYTE* d = msg.data + msg.iMsgSize - 3;
                    double us = (double)((d[0] << 16) | (d[1] << 8) | d[2]);
                    if (us > 0) tempo->us_per_quarter[tick] = us;
                }
                continue;
            default:
                continue;
            }
            e.channel = std::clamp(e.channel, 0, 15);
            e.a = std::clamp(e.a, 0, 127);
            e.b = std::clamp(e.b, 0, 127);
            events->push_back(e);
        }
    }
    midiReadFreeMessage(&msg);
    midiFileClose(mf);
    std::sort(events->begin(), events->end(), [](const Event& x, const Event& y) {
        if (x.tick != y.tick) return x.tick < y.tick;
        if (x.track != y.track) return x.track < y.track;
        return x.order < y.order;
    });
    return true;
}

struct ChannelState {
    int program = 0, volume = 100, expression = 127, pan = 64;
    bool sustain = false;
    std::vector<size_t> sustained;  // released while the pedal was down
};

// Turns the events into voices: each note's start and end in seconds with
// the channel's program, level and pan at its start.
bool LoadSong(const char* path, Song* song, std::string* error)
{
    std::vector<Event> events;
    DWORD last_tick = 0;
    if (!ReadEvents(path, &song->tempo, &events, &last_tick, error)) return false;
    song->end_seconds = song->tempo.Seconds(last_tick);

    ChannelState channels[16];
    std::map<int, std::vector<size_t>> sounding;  // channel * 128 + note -> voices, oldest first
    auto end_voice = [&](size_t v, double at) { song->voices[v].end = std::max(at, song->voices[v].start); };
    for (const Event& e : events) {
        ChannelState& ch = channels[e.channel];
        double at = song->tempo.Seconds(e.tick);
        int key = e.channel * 128 + e.a;
        switch (e.kind) {
        case NOTE_ON: {
            Voice v;
            v.start = at;
            v.channel = e.channel;
            v.note = e.a;
            v.velocity = e.b;
            v.program = ch.program;
            double vel = e.b / 127.0;
            double level = (ch.volume / 127.0) * (ch.expression / 127.0);
            v.gain = (0.15 + 0.85 * vel * vel) * level * level;
            v.pan = ch.pan / 127.0;
            if (e.channel == DRUM_CHANNEL) v.end = at;  // drums are one-shots
            song->voices.push_back(v);
            if (e.channel != DRUM_CHANNEL) sounding[key].push_back(song->voices.size() - 1);
            break;
        }
        case NOTE_OFF: {
            std::vector<size_t>& open = sounding[key];
            if (open.empty()) break;
            size_t v = open.front();
            open.erase(open.begin());
            if (ch.sustain) ch.sustained.push_back(v);
            else end_voice(v, at);
            break;
        }
        case CONTROL:
            if (e.a == ccVolume) ch.volume = e.b;
            else if (e.a == ccExpression) ch.expression = e.b;
            else if (e.a == ccPan) ch.pan = e.b;
            else if (e.a == ccSustainPedal) {
                ch.sustain = e.b >= 64;
                if (!ch.sustain) {
                    for (size_t v : ch.sustained) end_voice(v, at);
                    ch.sustained.clear();
                }
            } else if (e.a == 120 || e.a == 123) {  // all sound off, all notes off
                for (auto& [k, open] : sounding) {
                    if (k / 128 != e.channel) continue;
                    for (size_t v : open) end_voice(v, at);
                    open.clear();
                }
                for (size_t v : ch.sustained) end_voice(v, at);
                ch.sustained.clear();
            }
            break;
        case PROGRAM:
            ch.program = e.a;
            break;
        }
    }
    // Notes still held at the end of the file end there.
    for (Voice& v : song->voices)
        if (v.end < 0) v.end = std::max(song->end_seconds, v.start);
    return true;
}

// --- Sound sources ------------------------------------------------------------

// A deterministic noise source in [-1, 1].
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed * 2654435761u + 12345u) { if (!state) state = 1; }
    double Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (double)state / 2147483648.0 - 1.0;
    }
};

// Band-limited sawtooth (PolyBLEP), phase in [0, 1).
double PolyBlep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double SawAt(double phase, double inc)
{
    return 2.0 * phase - 1.0 - PolyBlep(phase, inc);
}

struct Saw {
    double phase = 0.0;
    double Next(double inc)
    {
        double v = SawAt(phase, inc);
        phase += inc;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
};

// Two-pole state-variable filter (trapezoidal), stable under modulation.
struct Filter {
    double ic1 = 0.0, ic2 = 0.0, a1 = 1.0, a2 = 0.0, a3 = 0.0, k = 1.0;
    void Set(double cutoff, double q, double rate)
    {
        cutoff = std::clamp(cutoff, 20.0, rate * 0.45);
        double g = std::tan(PI * cutoff / rate);
        k = 1.0 / q;
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Returns the low-pass output; band and high through the pointers.
    double Run(double x, double* band = nullptr, double* high = nullptr)
    {
        double v3 = x - ic2;
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        if (band) *band = v1;
        if (high) *high = x - k * v1 - v2;
        return v2;
    }
};

// Attack (linear), decay towards the sustain level, release: exponential.
struct Envelope {
    double attack, decay, sustain, release;  // seconds, seconds (time constant), level, seconds (time constant)
};

struct EnvelopeState {
    double level = 0.0, attack_step, decay_mul, release_mul, sustain;
    bool attacking = true;
    EnvelopeState(const Envelope& e, double rate)
    {
        attack_step = e.attack > 0 ? 1.0 / (e.attack * rate) : 1.0;
        decay_mul = std::exp(-1.0 / (std::max(e.decay, 1e-4) * rate));
        release_mul = std::exp(-1.0 / (std::max(e.release, 1e-4) * rate));
        sustain = e.sustain;
    }
    double Next(bool released)
    {
        if (released) {
            attacking = false;
            level *= release_mul;
        } else if (attacking) {
            level += attack_step;
            if (level >= 1.0) {
                level = 1.0;
                attacking = false;
            }
        } else {
            level = sustain + (level - sustain) * decay_mul;
        }
        return level;
    }
};

double NoteHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

double Cents(double cents)
{
    return std::pow(2.0, cents / 1200.0);
}

// One melodic family's sound: an envelope, how much goes to the echo, and
// a function of the voice's state that makes the next sample.
enum Family { PIANO, MALLET, ORGAN, PLUCK, BASS, STRINGS, BRASS, REED, PIPE, LEAD, PAD, BELL };

Family FamilyOf(int program)
{
    static const Family families[16] = {PIANO, MALLET, ORGAN, PLUCK, BASS, STRINGS, STRINGS, BRASS,
                                        REED,  PIPE,   LEAD,  PAD,   PAD,  PLUCK,   MALLET,  BELL};
    return families[std::clamp(program, 0, 127) / 8];
}

Envelope EnvelopeOf(Family f)
{
    switch (f) {
    case PIANO: return {0.002, 1.2, 0.0, 0.15};
    case MALLET: return {0.001, 1.6, 0.0, 0.35};
    case ORGAN: return {0.008, 1.0, 1.0, 0.05};
    case PLUCK: return {0.001, 10.0, 1.0, 0.08};  // the string itself decays
    case BASS: return {0.003, 0.30, 0.6, 0.06};
    case STRINGS: return {0.25, 1.0, 1.0, 0.35};
    case BRASS: return {0.03, 0.4, 0.85, 0.1};
    case REED: return {0.03, 0.5, 0.9, 0.08};
    case PIPE: return {0.06, 0.5, 1.0, 0.12};
    case LEAD: return {0.005, 0.4, 0.8, 0.12};
    case PAD: return {0.6, 1.0, 1.0, 0.8};
    case BELL: return {0.001, 2.0, 0.0, 0.8};
    }
    return {0.01, 1.0, 1.0, 0.1};
}

double SendOf(Family f)
{
    switch (f) {
    case BASS: return 0.0;
    case ORGAN: case BRASS: return 0.15;
    case PIANO: case PLUCK: case REED: return 0.2;
    case STRINGS: return 0.25;
    case LEAD: case PAD: case PIPE: case BELL: return 0.3;
    case MALLET: return 0.35;
    }
    return 0.2;
}

// Renders one melodic voice into out (mono), starting at its first sample.
void RenderMelodic(const Voice& v, size_t index, double rate, size_t held, std::vector<float>* out)
{
    Family family = FamilyOf(v.program);
    EnvelopeState env(EnvelopeOf(family), rate);
    double hz = NoteHz(v.note);
    double vel = v.velocity / 127.0;
    Noise noise((uint32_t)index + 1);
    Saw saw[3];
    for (int i = 0; i < 3; i++) saw[i].phase = (double)i / 3.0;  // spread, so detuned saws do not start in phase
    Filter filter;
    double phase = 0.0, mod_phase = 0.0;
    // Detuned oscillators, in cents either side of the note.
    double spread = family == PAD ? 10.0 : family == STRINGS ? 7.0 : family == LEAD ? 6.0 : 4.0;
    double detune_down = Cents(-spread), detune_up = Cents(spread);

    // Karplus-Strong string: a delay line of one period filled with noise.
    std::vector<double> string;
    size_t string_at = 0;
    if (family == PLUCK) {
        string.resize(std::max<size_t>(2, (size_t)std::lround(rate / hz)));
        Filter tone;
        tone.Set(1500.0 + 6000.0 * vel, 0.7, rate);
        for (double& s : string) s = tone.Run(noise.Next());
    }

    for (size_t i = 0; i < out->size(); i++) {
        double t = i / rate;
        double level = env.Next(i >= held);
        // About 8 cents of vibrato from a quarter second on (2^(8/1200) - 1 = 0.0046).
        double vibrato = 1.0;
        if (t > 0.25 && (family == STRINGS || family == REED || family == PIPE || family == LEAD))
            vibrato = 1.0 + 0.0046 * std::sin(2.0 * PI * 5.2 * t);
        double y = 0.0;
        if (i % 32 == 0) {
            switch (family) {
            case BASS: filter.Set(220.0 + 2600.0 * vel * std::exp(-t / 0.12), 1.4, rate); break;
            case STRINGS: filter.Set(2600.0, 0.8, rate); break;
            case BRASS: filter.Set(600.0 + 3000.0 * (1.0 - std::exp(-t / 0.06)) * std::exp(-t / 0.5), 1.0, rate); break;
            case REED: filter.Set(2200.0, 1.0, rate); break;
            case LEAD: filter.Set(2400.0 + 3000.0 * std::exp(-t / 0.25), 1.2, rate); break;
            case PAD: filter.Set(900.0 + 400.0 * std::sin(2.0 * PI * 0.2 * t), 0.8, rate); break;
            default: break;
            }
        }
        switch (family) {
        case PIANO: {  // two-operator FM, brightness fading with time
            double index_fm = 0.3 + 1.8 * vel * std::exp(-t / 0.4);
            y = std::sin(2.0 * PI * phase + index_fm * std::sin(2.0 * PI * mod_phase));
            phase += hz / rate;
            mod_phase += hz / rate;
            break;
        }
        case MALLET: {  // fundamental and a quickly fading fourth partial, with tremolo
            y = std::sin(2.0 * PI * phase) + 0.3 * std::exp(-t / 0.12) * std::sin(2.0 * PI * 4.0 * phase);
            y *= 1.0 - 0.2 * (0.5 + 0.5 * std::sin(2.0 * PI * 5.5 * t));
            phase += hz / rate;
            break;
        }
        case ORGAN: {
            static const double harmonic[5] = {1, 2, 3, 4, 8}, weight[5] = {0.8, 0.55, 0.3, 0.2, 0.12};
            for (int h = 0; h < 5; h++) y += weight[h] * std::sin(2.0 * PI * harmonic[h] * phase);
            y *= 0.6;
            phase += hz / rate;
            break;
        }
        case PLUCK: {
            size_t next = (string_at + 1) % string.size();
            y = string[string_at];
            string[string_at] = 0.498 * (string[string_at] + string[next]);
            string_at = next;
            break;
        }
        case BASS: {
            double s = saw[0].Next(hz / rate);
            double sub = std::sin(2.0 * PI * phase);
            phase += 0.5 * hz / rate;
            y = filter.Run(0.7 * s + 0.5 * sub);
            break;
        }
        case STRINGS: case PAD: {
            double f = hz * vibrato / rate;
            y = saw[0].Next(f * detune_down) + saw[1].Next(f) + saw[2].Next(f * detune_up);
            y = filter.Run(y * 0.4);
            break;
        }
        case BRASS: {
            y = saw[0].Next(hz * detune_down / rate) + saw[1].Next(hz * detune_up / rate);
            y = filter.Run(y * 0.5);
            break;
        }
        case REED: {  // a square from two saws half a period apart
            double inc = hz * vibrato / rate;
            double p = saw[0].phase;
            double square = SawAt(p, inc) - SawAt(p + 0.5 - std::floor(p + 0.5), inc);
            saw[0].Next(inc);
            y = filter.Run(0.5 * square);
            break;
        }
        case PIPE: {
            y = std::sin(2.0 * PI * phase) + 0.2 * std::sin(4.0 * PI * phase) + 0.08 * noise.Next() * std::exp(-t / 0.1);
            phase += hz * vibrato / rate;
            break;
        }
        case LEAD: {
            double f = hz * vibrato;
            y = saw[0].Next(f * detune_down / rate) + saw[1].Next(f * detune_up / rate) + 0.4 * saw[2].Next(0.5 * f / rate);
            y = filter.Run(y * 0.45);
            break;
        }
        case BELL: {
            double index_fm = 2.5 * std::exp(-t / 0.6);
            y = std::sin(2.0 * PI * phase + index_fm * std::sin(2.0 * PI * mod_phase));
            phase += hz / rate;
            mod_phase += 3.5 * hz / rate;
            break;
        }
        }
        if (phase >= 1.0) phase -= std::floor(phase);
        if (mod_phase >= 1.0) mod_phase -= std::floor(mod_phase);
        (*out)[i] = (float)(y * level);
    }
}

// How long a melodic voice sounds after its note ends, in seconds.
double ReleaseSeconds(int program)
{
    return 7.0 * EnvelopeOf(FamilyOf(program)).release;
}

// Drum sounds: length in seconds, and the sample at time t.
double DrumSeconds(int note)
{
    switch (note) {
    case 35: case 36: return 0.6;
    case 38: case 40: return 0.45;
    case 39: return 0.4;
    case 42: case 44: return 0.15;
    case 46: return 0.9;
    case 41: case 43: case 45: case 47: case 48: case 50: return 0.8;
    case 49: case 52: case 55: case 57: return 3.0;
    case 51: case 53: case 59: return 2.5;
    default: return 0.12;
    }
}

bool IsCymbal(int note)
{
    switch (note) {
    case 49: case 51: case 52: case 53: case 55: case 57: case 59: return true;
    default: return false;
    }
}

// A band-limited square wave (two PolyBLEP saws half a period apart),
// phase in [0, 1).
double SquareAt(double phase, double inc)
{
    double half = phase + 0.5;
    return SawAt(phase, inc) - SawAt(half - std::floor(half), inc);
}

// The metal of a cymbal: six square waves at inharmonic ratios, multiplied
// in pairs (ring modulation). Each product holds the sums and differences
// of all the odd harmonics of both squares: a crowd of partials in no
// harmonic order, the denser the higher. A single pure partial, however
// bright, rings through hit after hit as one steady tone: a whistle, not a
// cymbal. So no partial stays put either: every oscillator's pitch wanders
// by a few cents at a few hertz, each at its own rate and phase, and each
// hit is tuned a little apart from the last.
struct MetalBank {
    static const int COUNT = 6;
    double phase[COUNT], inc[COUNT], wobble_hz[COUNT], wobble_phase[COUNT];
    double wobbled[COUNT];  // this moment's increments

    MetalBank(double base_hz, double rate, Noise* noise)
    {
        static const double RATIO[COUNT] = {1.0, 1.3716, 1.6187, 2.2791, 2.5127, 3.4309};
        double hit = 1.0 + 0.02 * noise->Next();  // this hit's tuning, within ±2 %
        for (int i = 0; i < COUNT; i++) {
            phase[i] = 0.5 + 0.5 * noise->Next();
            inc[i] = base_hz * RATIO[i] * hit * (1.0 + 0.005 * noise->Next()) / rate;
            wobble_hz[i] = 2.5 + 1.5 * (double)i + 0.5 * noise->Next();
            wobble_phase[i] = PI * noise->Next();
            wobbled[i] = inc[i];
        }
    }

    // About 7 cents of wander; the increments change every 16 samples.
    double Next(size_t sample, double t)
    {
        if (sample % 16 == 0)
            for (int i = 0; i < COUNT; i++)
                wobbled[i] = inc[i] * (1.0 + 0.004 * std::sin(2.0 * PI * wobble_hz[i] * t + wobble_phase[i]));
        double y = 0.0;
        for (int i = 0; i < COUNT; i += 2)
            y += SquareAt(phase[i], wobbled[i]) * SquareAt(phase[i + 1], wobbled[i + 1]);
        for (int i = 0; i < COUNT; i++) {
            phase[i] += wobbled[i];
            if (phase[i] >= 1.0) phase[i] -= 1.0;
        }
        return y / 3.0;
    }
};

// A cymbal's sound: the metal bank and noise, each through its own
// high-pass (two stages), then both through a low-pass, with an extra share
// of metal at the stroke (the stick's ping) that fades faster than the ring.
// The bank's strongest partials (the sums and differences of the squares'
// fundamentals and first harmonics) lie low and stand apart; the metal's
// high-pass sits above them, where the crowd is dense, and the noise fills
// the band below.
struct CymbalSound {
    double metal_hz;                  // the bank's lowest oscillator
    double metal_low_hz, noise_low_hz;  // the high-passes
    double high_hz;                   // the low-pass
    double metal, noise;              // the two sources' levels
    double ping, ping_tau;            // the stroke's extra metal, as a share of the ring's, and its decay (s)
    double tau;                       // the ring's decay (s)
};

// The levels give each cymbal the energy of the noise cymbal it replaced,
// so the kit's balance stays as it was.
CymbalSound CymbalOf(int note)
{
    switch (note) {
    case 51: case 59: return {300.0, 5000.0, 3000.0, 11000.0, 1.00, 0.38, 1.5, 0.06, 0.9};  // ride
    case 53: return {360.0, 3500.0, 2000.0, 9000.0, 0.53, 0.17, 2.5, 0.25, 1.1};             // ride bell
    case 52: return {220.0, 4000.0, 2500.0, 12000.0, 1.70, 0.58, 0.5, 0.05, 0.8};             // china
    case 55: return {340.0, 6000.0, 4500.0, 14000.0, 1.45, 0.58, 0.5, 0.04, 0.4};             // splash
    default: return {280.0, 5000.0, 3500.0, 13000.0, 1.30, 0.60, 0.5, 0.05, 1.0};             // crash
    }
}

// Renders a cymbal into out, which is as long as the note's DrumSeconds; the
// last 50 ms fade out, so a ring cut there does not click.
void RenderCymbal(int note, size_t index, double rate, std::vector<float>* out)
{
    CymbalSound c = CymbalOf(note);
    Noise noise((uint32_t)index + 1);
    MetalBank metal(c.metal_hz, rate, &noise);
    Filter metal_high[2], noise_high[2], low;
    for (Filter& f : metal_high) f.Set(c.metal_low_hz, 0.7, rate);
    for (Filter& f : noise_high) f.Set(c.noise_low_hz, 0.7, rate);
    low.Set(c.high_hz, 0.7, rate);
    double seconds = (double)out->size() / rate;
    for (size_t i = 0; i < out->size(); i++) {
        double t = i / rate;
        double m = c.metal * (1.0 + c.ping * std::exp(-t / c.ping_tau)) * metal.Next(i, t);
        double n = c.noise * noise.Next();
        for (Filter& f : metal_high) f.Run(m, nullptr, &m);
        for (Filter& f : noise_high) f.Run(n, nullptr, &n);
        double fade = std::min(1.0, (seconds - t) / 0.05);
        (*out)[i] = (float)(low.Run(m + n) * std::exp(-t / c.tau) * fade);
    }
}

void RenderDrum(const Voice& v, size_t index, double rate, std::vector<float>* out)
{
    if (IsCymbal(v.note)) {
        RenderCymbal(v.note, index, rate, out);
        return;
    }
    Noise noise((uint32_t)index + 1);
    Filter filter;
    double phase = 0.0;
    int n = v.note;
    auto at = [](double t, double tau) { return std::exp(-t / tau); };
    switch (n) {
    case 38: case 40: filter.Set(1500.0, 0.7, rate); break;
    case 39: filter.Set(1100.0, 1.5, rate); break;
    case 42: case 44: case 46: filter.Set(7500.0, 0.7, rate); break;
    case 37: filter.Set(2000.0, 3.0, rate); break;
    default: filter.Set(3000.0, 2.0, rate); break;
    }
    for (size_t i = 0; i < out->size(); i++) {
        double t = i / rate;
        double y = 0.0, band = 0.0, high = 0.0;
        switch (n) {
        case 35: case 36: {  // a sine falling from 155 Hz to 45 Hz, and a click
            double hz = 45.0 + 110.0 * at(t, 0.035);
            y = std::sin(2.0 * PI * phase) * at(t, 0.28) + 0.4 * noise.Next() * at(t, 0.002);
            phase += hz / rate;
            break;
        }
        case 38: case 40: {  // two drum-head tones and bright noise
            filter.Run(noise.Next(), nullptr, &high);
            y = 0.6 * std::sin(2.0 * PI * 190.0 * t) * at(t, 0.06) + 0.3 * std::sin(2.0 * PI * 330.0 * t) * at(t, 0.05) +
                0.9 * high * at(t, 0.13);
            break;
        }
        case 39: {  // three quick bursts and a tail
            filter.Run(noise.Next(), &band);
            double env = 0.0;
            for (double burst : {0.0, 0.011, 0.022})
                if (t >= burst) env += at(t - burst, 0.006);
            if (t >= 0.03) env += 0.6 * at(t - 0.03, 0.12);
            y = 1.5 * band * env;
            break;
        }
        case 42: case 44: case 46: {
            filter.Run(noise.Next(), nullptr, &high);
            y = 0.7 * high * at(t, n == 46 ? 0.25 : n == 44 ? 0.035 : 0.025);
            break;
        }
        case 41: case 43: case 45: case 47: case 48: case 50: {
            static const std::map<int, double> base = {{41, 80}, {43, 95}, {45, 110}, {47, 130}, {48, 150}, {50, 175}};
            double hz = base.at(n) * (1.0 + 0.5 * at(t, 0.05));
            y = std::sin(2.0 * PI * phase) * at(t, 0.3);
            phase += hz / rate;
            break;
        }
        default: {
            filter.Run(noise.Next(), &band);
            y = band * at(t, 0.02);
            break;
        }
        }
        if (phase >= 1.0) phase -= 1.0;
        (*out)[i] = (float)y;
    }
}

double DrumSend(int note)
{
    return note == 38 || note == 40 || note == 39 ? 0.1 : 0.03;
}

double DrumPan(int note, double pan)
{
    if (note == 42 || note == 44 || note == 46) return std::min(1.0, pan + 0.15);
    return pan;
}

// A ping-pong echo of the send bus into the stereo mix: left first, then
// right, every `delay` seconds, each repeat darker and quieter.
void Echo(const std::vector<float>& send, double delay, double rate, std::vector<float>* left,
          std::vector<float>* right)
{
    size_t length = std::max<size_t>(1, (size_t)std::lround(delay * rate));
    std::vector<double> line_l(length, 0.0), line_r(length, 0.0);
    const double feedback = 0.38, wet = 0.5, damp = 0.35;
    double lp_l = 0.0, lp_r = 0.0;
    size_t at = 0;
    for (size_t i = 0; i < send.size(); i++) {
        double out_l = line_l[at], out_r = line_r[at];
        lp_l += damp * (out_l - lp_l);
        lp_r += damp * (out_r - lp_r);
        line_l[at] = send[i] + feedback * lp_r;
        line_r[at] = feedback * lp_l;
        (*left)[i] += (float)(wet * out_l);
        (*right)[i] += (float)(wet * out_r);
        if (++at == length) at = 0;
    }
}

}  // namespace

bool RenderMIDIFile(const char* path, int rate, double seconds, std::vector<int16_t>* pcm, std::string* error,
                    const MasterSettings& settings, MasterResult* master)
{
    std::string ignored;
    if (!error) error = &ignored;
    Song song;
    if (!LoadSong(path, &song, error)) return false;

    size_t frames = (size_t)std::llround(std::max(0.0, seconds) * rate);
    std::vector<float> left(frames, 0.0f), right(frames, 0.0f), send(frames, 0.0f);
    bool cut = false;
    std::vector<float> voice;
    for (size_t index = 0; index < song.voices.size(); index++) {
        const Voice& v = song.voices[index];
        bool drum = v.channel == DRUM_CHANNEL;
        size_t first = (size_t)std::llround(v.start * rate);
        if (first >= frames) {
            cut = true;
            continue;
        }
        double length = drum ? DrumSeconds(v.note) : (v.end - v.start) + ReleaseSeconds(v.program);
        size_t count = (size_t)std::llround(length * rate);
        if (first + count > frames) {
            cut = true;
            count = frames - first;
        }
        voice.assign(count, 0.0f);
        if (drum) RenderDrum(v, index, rate, &voice);
        else RenderMelodic(v, index, rate, (size_t)std::llround((v.end - v.start) * rate), &voice);

        double pan = drum ? DrumPan(v.note, v.pan) : v.pan;
        double gain = v.gain * (drum ? 0.9 : 0.5);
        float gain_l = (float)(gain * std::cos(pan * PI / 2.0));
        float gain_r = (float)(gain * std::sin(pan * PI / 2.0));
        float gain_send = (float)(gain * (drum ? DrumSend(v.note) : SendOf(FamilyOf(v.program))));
        for (size_t i = 0; i < count; i++) {
            left[first + i] += gain_l * voice[i];
            right[first + i] += gain_r * voice[i];
            send[first + i] += gain_send * voice[i];
        }
    }
    double beat = song.tempo.us_per_quarter.begin()->second / 1e6;
    Echo(send, 0.75 * beat, rate, &left, &right);

    // A song cut short fades out over its last second.
    if (cut) {
        size_t fade = std::min(frames, (size_t)rate);
        for (size_t i = 0; i < fade; i++) {
            float g = (float)i / (float)fade;
            left[frames - 1 - i] *= g;
            right[frames - 1 - i] *= g;
        }
    }

    return MasterMix(&left, &right, rate, settings, pcm, master, error);
}

double MIDIFileSeconds(const char* path)
{
    Song song;
    std::string error;
    if (!LoadSong(path, &song, &error)) return -1.0;
    return song.end_seconds;
}
