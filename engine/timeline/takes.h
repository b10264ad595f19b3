// Takes: live performances kept as standard MIDI files (data/takes/*.mid)
// and played back through the mapping's live rows, as the performer's
// input was applied.
//
// A take's file is format 1 at the song's resolution (384 ticks a quarter)
// and tempo (465408 microseconds a quarter), so tick k is music time
// k x 1.212 ms. Track 0 holds the tempo; every other track is one input's
// messages (named "PORT ch N": the MIDI messages as they arrived, one track
// per input port and channel) or the OSC slot writes (named "osc"). An OSC
// slot write is kept as a standard NRPN on channel 16, which a DAW keeps
// through a round trip: controller 99 the write's type (0 trigger, 1
// parameter), controller 98 the slot, then controllers 6 and 38 the value
// plus 8192 (0-16383: -8192 to 8191) in two 7-bit halves.
//
// An event recorded at the logic step of music time T is kept at the
// latest tick that the driver's whole-millisecond clock (long long)T has
// reached (TakeTickDueAt), which falls due at that step again unless an
// earlier step read the same whole millisecond. Its phase says where in the step it was applied: MIDI
// input before the driver's pass over the song's events, OSC writes after
// it. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where in a logic step a take's event is applied.
enum TakePhase {
    TAKE_BEFORE_DRIVER = 0,   // MIDI input: drained before the driver's pass
    TAKE_AFTER_DRIVER = 1,    // OSC writes: between the steps, after the pass
};

struct TakeEvent {
    int64_t tick = 0;
    int track = 0;                  // index into Take::tracks
    unsigned char bytes[3] = {};    // a MIDI channel message (note on, note off, controller)
    int size = 0;                   // 3 for a MIDI message; 0 for an OSC slot write
    int slot = -1, value = 0, type = 0;   // an OSC slot write: slot 0-15, value, 0 trigger / 1 parameter
    bool selected = false;          // the studio's selection (not kept in the file)
};

struct TakeTrack {
    std::string name;               // "PORT ch N", or "osc"
};

struct Take {
    std::string name;               // the file's name without ".mid"
    std::vector<TakeTrack> tracks;
    std::vector<TakeEvent> events;  // in time order (stable within a tick)
    bool muted = false;
    size_t next = 0;                // playback: the first event not yet applied
};

// The song's tick of music time ms (whole ticks, rounded down) and back.
int64_t TakeTickAt(double ms);
double TakeTickMs(int64_t tick);
// The tick an event applied at the logic step of clock ms is kept at: the
// latest whose due time, (long long)(tick x 1.212), is at most (long long)ms.
int64_t TakeTickDueAt(double ms);

// The track of `take` named `name`, added when it has none; its index.
int TakeTrackIndex(Take* take, const std::string& name);
// Appends an event applied at the step of music time ms, at
// TakeTickDueAt(ms) (ticks never go back: an event earlier
// than the last is kept at the last one's tick).
void TakeAddMIDI(Take* take, int track, double ms, const unsigned char* bytes, int size);
void TakeAddSlot(Take* take, int track, double ms, int slot, int value, int type);

// Writes the take as a format-1 standard MIDI file (written under a
// temporary name and renamed, so a reader never sees half a file). False
// with a one-line reason.
bool WriteTake(const Take& take, const std::string& path, std::string* error);
// Reads a take's file: false with a one-line reason for a file that is not
// a MIDI file, is not at the song's resolution, or holds an OSC track whose
// writes are broken.
bool ReadTake(const std::string& path, Take* take, std::string* error);

// --- playback -------------------------------------------------------------

// Where the takes are kept, relative to the show's folder.
extern const char* const TAKES_FOLDER;   // "data/takes"

// The takes that play: every take of the folder read by LoadTakes. Muted
// ones stay in the list (the studio's lanes show them) but do not play.
extern std::vector<Take> takes;
// Whether takes play at all (--takes, or the studio).
extern bool takes_playing;
// Counts every change of the list or of a take (loaded, muted, edited), for
// whoever draws them.
extern unsigned long takes_version;

// Reads every *.mid of folder, in name order, and the mute file beside them
// ("muted.txt": one take's name a line). A broken file is left out and
// named with its reason in *problems (one line each). Playback starts over.
void LoadTakes(const std::string& folder, std::vector<std::string>* problems);
// How many takes play (those not muted).
size_t PlayingTakes();
// Writes the mute file: the names of the muted takes, or removes it when
// none is muted.
bool SaveTakeMutes(const std::string& folder, std::string* error);

// The parameter driver (engine/timeline/params.h) plays them: at each
// logic step, every unmuted take's events due at its clock, MIDI ones
// before its pass over the song's events and OSC writes after it, moving
// each take's `next` on. RewindTakes starts playback over: every take's
// next event is its first.
void RewindTakes();
// Playback going on from clock `now` (whole milliseconds) with what is due
// there already applied: every take's next event is its first due later.
void CueTakes(long long now);
