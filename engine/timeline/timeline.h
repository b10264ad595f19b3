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

#include <string>
#include <vector>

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

// The loaded tracks' names, track by track (timeline_trackcount of them).
std::vector<std::string> TimelineTrackNames();

// Loads the file again while the show runs (for live editing), quietly. The
// file is read whole into memory first; only when it is complete, fits the
// store and has a track for every mapping row does it replace the store's
// tracks, names and lengths (tracks it lacks become empty), and the mapping
// rows then point to the tracks of their names. mappingFile null keeps the
// rows of the table in use; a mapping file is read strictly
// (ResolveMapping) against the new tracks and put in use with them, for a
// track renamed in both files at once.
// False, with the reason in *error and the timeline and mapping as they
// were, when the file cannot be opened or is no MIDI file, when a track does
// not end with its end-of-track event (a file cut short or still being
// written: the reader stops at the end of the data, so such a file reads as
// shorter tracks), when it holds more tracks or events than the store, or
// when a row names a track it lacks. The driver's read positions
// (timeline_trackindex) are left to the caller.
bool ReloadMIDIEventList(const char* pFilename, const char* mappingFile, std::string* error);
