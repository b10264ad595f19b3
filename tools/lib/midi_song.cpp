#include "tools/lib/midi_song.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "midi/midifile.h"

const char* const song_mapping_text =
    "0,accent,trig\n"
    "1,flash,param\n";

namespace {

const int BEAT = SONG_PPQN;  // ticks per beat
const int BAR = 4 * BEAT;

// Sections in beats: each starts on the beat nearest its scene's start. The
// last one ends on beat 687, just before the end of the tracks.
const int SECTION_START[] = {0, 240, 320, 395, 406, 567, 645, 687};
enum { INTRO, COP, VIDEO, LONG, EYE, REDCIRCLE, LOGO, SECTIONS };
const char* const SECTION_MARKER[SECTIONS] = {"leadmask", "cop",   "video", "long",
                                              "eye",      "redcircle", "logo"};

// The chord progression, one chord per bar: Dm, Bb, F, C.
const int CHORD[4][3] = {{62, 65, 69}, {62, 65, 70}, {60, 65, 69}, {60, 64, 67}};
const int BASS_ROOT[4] = {38, 34, 41, 36};
// The accent's arpeggio per chord; every bar starts on F (65).
const int ACCENT[4][4] = {{65, 69, 74, 69}, {65, 70, 74, 70}, {65, 69, 72, 69}, {65, 67, 72, 67}};
const int ACCENT_BAR_NOTE[4] = {74, 74, 72, 72};

// A four-bar lead melody: (eighth within the bar span, note, eighths).
struct MelodyNote {
    int eighth, note, length;
};
const MelodyNote MELODY[] = {
    {0, 69, 2},  {2, 65, 1},  {3, 67, 1},  {4, 69, 2},  {6, 72, 2},   // Dm
    {8, 74, 3},  {11, 72, 1}, {12, 70, 2}, {14, 69, 2},               // Bb
    {16, 69, 2}, {18, 72, 2}, {20, 77, 3}, {23, 76, 1},               // F
    {24, 76, 2}, {26, 72, 2}, {28, 67, 2}, {30, 69, 2},               // C
};

// General MIDI drum keys.
enum { KICK = 36, RIM = 37, SNARE = 38, CLAP = 39, CLOSED_HAT = 42, OPEN_HAT = 46, LOW_TOM = 45,
       MID_TOM = 47, HIGH_TOM = 48, CRASH = 49, RIDE = 51 };

enum EventKind { NOTE, CONTROL, PROGRAM, MARKER };

struct Event {
    long tick;
    EventKind kind;
    int a, b;      // note and velocity, controller and value, or program
    long length;   // notes: ticks
    const char* text;
};

// One track's events, collected in any order and written sorted by time.
struct Track {
    const char* name;
    int channel;  // 1-16
    std::vector<Event> events;

    void Note(long tick, int note, long length, int velocity)
    {
        if (length <= 0) return;
        events.push_back({tick, NOTE, note, velocity, length, nullptr});
    }
    void Control(long tick, int controller, int value)
    {
        events.push_back({tick, CONTROL, controller, value, 0, nullptr});
    }
    void Program(long tick, int program) { events.push_back({tick, PROGRAM, program, 0, 0, nullptr}); }
    void Marker(long tick, const char* text) { events.push_back({tick, MARKER, 0, 0, 0, text}); }
};

long SectionStart(int s) { return long(SECTION_START[s]) * BEAT; }
long SectionEnd(int s) { return long(SECTION_START[s + 1]) * BEAT; }

// Calls f(tick, bar, beat) for every beat of a section; bars count from the
// section's start.
template <typename F>
void ForEachBeat(int s, F f)
{
    for (int b = SECTION_START[s]; b < SECTION_START[s + 1]; b++) {
        int rel = b - SECTION_START[s];
        f(long(b) * BEAT, rel / 4, rel % 4);
    }
}

// A note that never runs past the end of its section.
void SectionNote(Track& t, int s, long tick, int note, long length, int velocity)
{
    t.Note(tick, note, std::min(length, SectionEnd(s) - tick), velocity);
}

void ComposeSong(Track& song)
{
    for (int s = 0; s < SECTIONS; s++) song.Marker(SectionStart(s), SECTION_MARKER[s]);
}

void ComposeDrums(Track& d)
{
    const long hit = BEAT / 8;
    auto hats = [&](long tick, int perBeat, int velocity) {
        for (int i = 0; i < perBeat; i++)
            d.Note(tick + i * BEAT / perBeat, CLOSED_HAT, hit, i == 0 ? velocity : velocity * 3 / 4);
    };
    for (int s = 0; s < SECTIONS; s++) {
        int bars = (SECTION_START[s + 1] - SECTION_START[s]) / 4;
        if (s != INTRO && s != LONG) d.Note(SectionStart(s), CRASH, BEAT, 100);
        ForEachBeat(s, [&](long tick, int bar, int beat) {
            bool backbeat = beat == 1 || beat == 3;
            switch (s) {
            case INTRO:
                if (bar >= 8) d.Note(tick, KICK, hit, 100);
                if (bar >= 16 && backbeat) d.Note(tick, CLAP, hit, 80);
                if (bar == bars - 1 && beat >= 2) {
                    for (int i = 0; i < 4; i++) d.Note(tick + i * BEAT / 4, SNARE, hit, 60 + 10 * i);
                } else {
                    hats(tick, bar >= 32 ? 4 : 2, bar < 8 ? 45 : 60);
                }
                break;
            case COP:
                d.Note(tick, KICK, hit, 110);
                if (backbeat) d.Note(tick, SNARE, hit, 95);
                hats(tick, 4, 65);
                d.Note(tick + BEAT / 2, OPEN_HAT, BEAT / 4, 55);
                break;
            case VIDEO:
                if (beat == 0) d.Note(tick, KICK, hit, 90);
                if (beat == 2) d.Note(tick, RIM, hit, 60);
                hats(tick, 2, 40);
                break;
            case LONG:
                d.Note(tick, KICK, hit, 110);
                for (int i = 0; i < 4; i++) {
                    int rel = (int(tick / BEAT) - SECTION_START[s]) * 4 + i;
                    d.Note(tick + i * BEAT / 4, SNARE, hit, std::min(127, 50 + rel * 2));
                }
                break;
            case EYE:
                d.Note(tick, KICK, hit, 115);
                if (backbeat) d.Note(tick, CLAP, hit, 90);
                if (beat == 0 && bar % 8 == 0 && bar > 0) d.Note(tick, CRASH, BEAT, 90);
                hats(tick, 4, 70);
                d.Note(tick + BEAT / 2, OPEN_HAT, BEAT / 4, 60);
                break;
            case REDCIRCLE:
                if (bar % 4 == 3 && beat == 3) {
                    d.Note(tick, HIGH_TOM, hit, 90);
                    d.Note(tick + BEAT / 4, MID_TOM, hit, 95);
                    d.Note(tick + BEAT / 2, LOW_TOM, hit, 100);
                    d.Note(tick + 3 * BEAT / 4, LOW_TOM, hit, 105);
                    break;
                }
                d.Note(tick, KICK, hit, 110);
                if (backbeat) d.Note(tick, SNARE, hit, 90);
                d.Note(tick, RIDE, BEAT / 2, 60);
                hats(tick, 2, 50);
                break;
            case LOGO:
                if (bar < 8) d.Note(tick, KICK, hit, 100 - bar * 6);
                if (bar < 10) hats(tick, 2, 50 - bar * 4);
                break;
            }
        });
    }
    // A last crash on the final downbeat, ringing to the end.
    d.Note(long(SECTION_START[SECTIONS] - 3) * BEAT, CRASH, 2 * BEAT, 90);
}

void ComposeBass(Track& b)
{
    for (int s = 0; s < SECTIONS; s++) {
        ForEachBeat(s, [&](long tick, int bar, int beat) {
            int root = BASS_ROOT[bar % 4];
            const long eighth = BEAT / 2;
            switch (s) {
            case INTRO:
                if (bar >= 16) {
                    SectionNote(b, s, tick, root, eighth - 30, 90);
                    SectionNote(b, s, tick + eighth, root, eighth - 30, 75);
                }
                break;
            case COP:
                SectionNote(b, s, tick, root, eighth - 20, 100);
                SectionNote(b, s, tick + eighth, root + 12, eighth - 20, 85);
                break;
            case VIDEO:
                if (beat == 0) SectionNote(b, s, tick, root, BAR - 40, 85);
                break;
            case LONG:
                for (int i = 0; i < 4; i++) SectionNote(b, s, tick + i * BEAT / 4, 38, BEAT / 4 - 16, 70 + 4 * i);
                break;
            case EYE:
                SectionNote(b, s, tick, root, eighth - 40, 105);
                SectionNote(b, s, tick + eighth, root + 12, eighth - 40, 90);
                break;
            case REDCIRCLE:
                SectionNote(b, s, tick, root, eighth - 30, 100);
                SectionNote(b, s, tick + eighth, root, eighth - 30, 85);
                break;
            case LOGO:
                if (bar < 4 && beat == 0) SectionNote(b, s, tick, root, BAR - 40, 90);
                if (bar == 4 && beat == 0) SectionNote(b, s, tick, 38, SectionEnd(s) - tick - BEAT, 90);
                break;
            }
        });
    }
}

void ComposePad(Track& p)
{
    static const int VELOCITY[SECTIONS] = {60, 70, 80, 75, 65, 70, 75};
    for (int s = 0; s < SECTIONS; s++) {
        ForEachBeat(s, [&](long tick, int bar, int beat) {
            if (beat != 0) return;
            int chord = bar % 4;
            long length = BAR - 8;
            if (s == LONG) {
                if (bar > 0) return;  // one Dm held through the whole riser
                chord = 0;
                length = SectionEnd(s) - tick - 8;
            }
            if (s == LOGO && bar >= 8) {
                if (bar > 8) return;  // the last chord rings to the end
                chord = 0;
                length = SectionEnd(s) - tick;
            }
            for (int n : CHORD[chord]) SectionNote(p, s, tick, n, length, VELOCITY[s]);
        });
    }
}

void ComposeLead(Track& l)
{
    auto melody = [&](int s, int firstBar, int velocity) {
        ForEachBeat(s, [&](long tick, int bar, int beat) {
            if (bar < firstBar || beat != 0 || bar % 4 != 0) return;
            for (const MelodyNote& m : MELODY)
                if (tick + m.eighth * BEAT / 2 < SectionEnd(s))
                    SectionNote(l, s, tick + m.eighth * BEAT / 2, m.note, m.length * BEAT / 2 - 24, velocity);
        });
    };
    melody(INTRO, 40, 80);
    melody(COP, 4, 95);
    melody(EYE, 8, 90);
    melody(REDCIRCLE, 0, 95);
}

// A flash bar of the eye scene: every other bar, but none in the section's
// last beat, so every flash ends inside the scene.
bool FlashBar(int bar, long tick)
{
    return bar % 2 == 0 && tick + BEAT < SectionEnd(EYE);
}

void ComposeAccent(Track& a)
{
    const long sixteenth = BEAT / 4;
    for (int s = 0; s < SECTIONS; s++) {
        ForEachBeat(s, [&](long tick, int bar, int beat) {
            if (s == EYE) {
                a.Note(tick, ACCENT[bar % 4][beat], sixteenth, beat == 0 ? 100 : 80);
                // The flash bar's downbeat is struck twice, the second time
                // an eighth later: the picture is cleared again, now in black,
                // which cuts the flash short.
                if (beat == 0 && FlashBar(bar, tick)) a.Note(tick + BEAT / 2, 65, sixteenth, 70);
            } else if (beat == 0) {
                a.Note(tick, ACCENT_BAR_NOTE[bar % 4], sixteenth, 70);
            }
        });
    }
}

void ComposeFlash(Track& f)
{
    f.Control(0, ccEffectControl1, 0);
    // The flash lasts as long as the downbeat's accent note: it is set with
    // the note and released with the note's end. Both fall on accent events,
    // so the driver serves this row (below the accent's) at once.
    ForEachBeat(EYE, [&](long tick, int bar, int beat) {
        if (beat != 0 || !FlashBar(bar, tick)) return;
        f.Control(tick, ccEffectControl1, 127);
        f.Control(tick + BEAT / 4, ccEffectControl1, 0);
    });
}

// Writes one track: its name, its set-up (sound or song meta events), its
// events in time order, and a rest to the common end. The writer emits the
// Note Offs as time passes them.
template <typename Setup>
bool WriteTrack(MIDI_FILE* mf, int index, Track& t, Setup setup)
{
    bool ok = midiFileSetTracksDefaultChannel(mf, index, t.channel) != 0;
    ok = midiTrackAddText(mf, index, textTrackName, t.name) && ok;
    ok = setup() && ok;
    std::stable_sort(t.events.begin(), t.events.end(),
                     [](const Event& x, const Event& y) { return x.tick < y.tick; });
    long now = 0;
    for (const Event& e : t.events) {
        if (e.tick > now) ok = midiTrackIncTime(mf, index, int(e.tick - now), TRUE) && ok;
        now = std::max(now, e.tick);
        switch (e.kind) {
        case NOTE:
            ok = midiTrackAddNote(mf, index, e.a, int(e.length), e.b, FALSE, TRUE) && ok;
            break;
        case CONTROL:
            ok = midiTrackAddControlChange(mf, index, tMIDI_CC(e.a), e.b) && ok;
            break;
        case PROGRAM:
            ok = midiTrackAddProgramChange(mf, index, e.a) && ok;
            break;
        case MARKER: {
            // A marker at this time: the text call would put it at the time
            // of the previous event, so it is written raw.
            size_t n = strlen(e.text);
            std::vector<BYTE> bytes = {0xFF, BYTE(metaMarker), BYTE(n)};
            bytes.insert(bytes.end(), e.text, e.text + n);
            ok = midiTrackAddRaw(mf, index, int(bytes.size()), bytes.data(), FALSE, 0) && ok;
            break;
        }
        }
    }
    ok = midiTrackIncTime(mf, index, int(SONG_END_TICK - now), TRUE) && ok;
    return ok;
}

// Program, volume, pan and reverb of an instrument track.
bool SoundSetup(MIDI_FILE* mf, int index, int program, int volume, int pan)
{
    bool ok = program < 0 || midiTrackAddProgramChange(mf, index, program);
    ok = midiTrackAddControlChange(mf, index, ccVolume, volume) && ok;
    ok = midiTrackAddControlChange(mf, index, ccPan, pan) && ok;
    ok = midiTrackAddControlChange(mf, index, ccFXDepth, 40) && ok;
    return ok;
}

}  // namespace

bool WriteSongMIDI(const char* path)
{
    MIDI_FILE* mf = midiFileCreate(path, TRUE);
    if (!mf) return false;
    bool ok = midiFileSetPPQN(mf, SONG_PPQN) != 0;

    Track song{"song", 1, {}};
    ComposeSong(song);
    ok = WriteTrack(mf, 0, song, [mf] {
        // The tempo is written raw: the tempo call takes whole beats per
        // minute, and 465408 us per quarter is 128.92 of them.
        const BYTE tempo[] = {0xFF, BYTE(metaSetTempo), 3, BYTE(SONG_TEMPO_US >> 16),
                              BYTE(SONG_TEMPO_US >> 8), BYTE(SONG_TEMPO_US)};
        bool ok = midiTrackAddRaw(mf, 0, sizeof(tempo), tempo, FALSE, 0);
        ok = midiSongAddSimpleTimeSig(mf, 0, 4, 4) && ok;
        // One flat, minor: D minor (the key members are named by the major
        // key's root, so this one is keyFMin).
        return midiSongAddKeySig(mf, 0, keyFMin) && ok;
    }) && ok;

    Track drums{"drums", 10, {}}, bass{"bass", 2, {}}, pad{"pad", 3, {}}, lead{"lead", 4, {}};
    Track accent{"accent", 5, {}}, flash{"flash", 16, {}};
    ComposeDrums(drums);
    ComposeBass(bass);
    ComposePad(pad);
    ComposeLead(lead);
    ComposeAccent(accent);
    ComposeFlash(flash);
    ok = WriteTrack(mf, 1, drums, [mf] { return SoundSetup(mf, 1, 0, 110, 64); }) && ok;
    ok = WriteTrack(mf, 2, bass, [mf] { return SoundSetup(mf, 2, 38, 100, 64); }) && ok;
    ok = WriteTrack(mf, 3, pad, [mf] { return SoundSetup(mf, 3, 89, 85, 50); }) && ok;
    ok = WriteTrack(mf, 4, lead, [mf] { return SoundSetup(mf, 4, 81, 80, 76); }) && ok;
    ok = WriteTrack(mf, 5, accent, [mf] { return SoundSetup(mf, 5, 11, 90, 70); }) && ok;
    ok = WriteTrack(mf, 6, flash, [] { return true; }) && ok;

    ok = midiFileClose(mf) && ok;
    return ok;
}

bool WriteSongMapping(const char* path)
{
    FILE* f = fopen(path, "wb");
    if (!f) return false;
    bool ok = fputs(song_mapping_text, f) >= 0;
    ok = fclose(f) == 0 && ok;
    return ok;
}
