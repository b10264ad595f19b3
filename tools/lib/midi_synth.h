// A small synthesizer that renders a Standard MIDI File to stereo 16-bit PCM.
// The soundtrack generator uses it to make the show's music from the same
// MIDI file that drives the show's accents, so sound and ticks coincide.
//
//     std::vector<int16_t> pcm;
//     std::string error;
//     if (!RenderMIDIFile("song.mid", 44100, 321.5, &pcm, &error)) ...
//
// What it plays:
// - Every track's notes on their channels, timed by the file's tempo map
//   (all tempo events of all tracks; 500000 us per quarter until the first),
//   so a note at tick t sounds at exactly the time the tempo map gives t.
// - A voice per General MIDI program family: FM electric piano, vibraphone-
//   like mallets, drawbar organ, plucked strings (Karplus-Strong), filtered
//   saw bass, detuned-saw strings and pads, brass, reeds, pipes, saw leads,
//   and a sine bell for the rest; each with its own envelope.
// - Channel 10 as a drum kit made from noise and swept sines: kicks,
//   snares, claps, hi-hats, toms; cymbals (crash, ride, ride bell, china,
//   splash) from ring-modulated square waves at inharmonic, wandering
//   pitches and noise, with no steady pure partial; other drum notes are
//   short clicks.
// - Channel volume (7), expression (11), pan (10) and the sustain pedal (64).
// - A ping-pong echo on the melodic voices, then the master bus
//   (mastering.h): a band limit and a true-peak limiter that bring the mix
//   to a target loudness (-14 LUFS unless told otherwise) with its true
//   peaks under a ceiling.
//
// Deterministic: noise comes from fixed seeds, so the same file renders to
// the same samples every time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/mastering.h"

// Renders the MIDI file at path to interleaved stereo PCM of exactly
// seconds × rate frames: a song that ends earlier is followed by its release
// tails and then silence; one that runs longer is faded out over its last
// second. The mix goes through the master bus with the given settings; what
// the bus did goes to *master when it is given. False with a message in
// *error when the file cannot be read.
bool RenderMIDIFile(const char* path, int rate, double seconds, std::vector<int16_t>* pcm,
                    std::string* error, const MasterSettings& settings = MasterSettings(),
                    MasterResult* master = nullptr);

// The time in seconds of the file's last event, by its tempo map; -1 when the
// file cannot be read.
double MIDIFileSeconds(const char* path);
