// The timeline: every event of every track of the song's MIDI file, loaded
// once at start-up and kept for the whole run.
//
// Track t of the store is track t of the file, stored in file order with its
// events as decoded records. Only the value fields of a stored record mean
// something; its pointer fields (data and the text, sequencer and
// system-exclusive pointers) are cleared, because the buffers they pointed to
// are gone once loading ends.
//
// The store is one static block of TIMELINE_TRACKS x TIMELINE_EVENTS records,
// so no allocation happens while loading or playing. It lives in zero-filled
// static storage: only the pages that loading writes cost memory.
#pragma once

#include "midi/midifile.h"

enum {
    TIMELINE_TRACKS = 64,        // tracks kept; later tracks of a file are left out
    TIMELINE_EVENTS = 100000,    // events kept per track; later events are left out
    TIMELINE_NAME_SIZE = 512,
    TIMELINE_NAME_CHARS = 8,     // characters of a track name that are kept
};

extern MIDI_MSG timeline[TIMELINE_TRACKS][TIMELINE_EVENTS];   // timeline[t][i]: event i of track t
// Track names from their track-name events: at most 8 characters, always
// terminated. Before loading all are empty except track 0's, whose first byte
// is 0xFF; a track without a name event keeps what it had.
extern char timeline_trackname[TIMELINE_TRACKS][TIMELINE_NAME_SIZE];
extern int timeline_tracklength[TIMELINE_TRACKS];  // events stored; track 0 reads -1 before loading
extern int timeline_trackcount;                    // tracks stored; 0 until loaded or if unreadable
// Per-track cursor: the next event not yet consumed by the parameter driver.
// Starts at 0; only the driver moves it, and only forward.
extern int timeline_trackindex[TIMELINE_TRACKS];

// Loads the file into the store and logs each track's name and length. A
// file that cannot be read leaves the store empty; the run goes on. A file
// with more than 64 tracks, or a track with more than 100000 events, is cut
// to fit, with a line in the log saying so.
void LoadMIDIEventList(const char* pFilename);
