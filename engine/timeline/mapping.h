// The track mapping file: which MIDI tracks drive which shader parameter
// slots, and how.
//
// Each line of the file is one row of three comma-separated fields:
//
//     slot,trackname,type        e.g.   4,lead,trig
//
// - slot: a decimal integer (leading blanks and a sign allowed; no digits
//   reads as 0);
// - trackname: compared byte for byte with the loaded track names, which
//   hold at most 8 characters, so a longer name never matches;
// - type: exactly "param" makes a parameter row (controller values), anything
//   else a trigger row (note numbers).
// Only commas separate: blanks belong to the fields. Runs of commas count as
// one and leading commas are skipped, so there are no empty fields; anything
// after the third field is ignored. A carriage return before the line feed
// is not part of the line.
//
// Rows are resolved against the timeline's track names, so the MIDI file must
// be loaded first. A row that names no loaded track is dropped; a line with
// fewer than three fields is skipped (and logged unless it is blank).
//
// Live rows tie a live MIDI input (vornak --midi-in) to a slot. Their second
// field starts with "midi-in " (nine characters or more, so it can never
// name a track: stored track names hold at most 8):
//
//     0,midi-in channel 10 notes,trig          the notes of channel 10
//     1,midi-in channel 10 notes,param,127..127
//     2,midi-in cc 74,param                    controller 74, any channel
//     3,midi-in channel 2 cc 1,param,0..255    controller 1 of channel 2
//
// - "channel N" (1 to 16) is optional: without it every channel is heard;
// - "notes": a trigger row writes the note number of a Note On and -1 for a
//   Note Off (or a Note On of velocity 0); a parameter row writes the
//   velocity of a Note On, scaled, and -1 for a Note Off;
// - "cc N" (0 to 127): the controller's value; a trigger row writes it as
//   it is, a parameter row scaled;
// - the optional fourth field LOW..HIGH (-32768 to 32767 each) is the range
//   the value 0-127 is scaled into, rounded; 0..127 when left out, so a
//   parameter row writes what a file's parameter row would. HIGH may be the
//   lower one (a fader turned upside down).
// A live row is checked strictly even at start-up: slot 0 to 15, type
// "trig" or "param", the source as above. A bad one is left out with a line
// "ParseMIDITimeline: FILE:LINE: expected ..., not ..." in the log. Good ones
// are parsed quietly, so the show's log is the same with or without them.
#pragma once

#include <string>
#include <vector>

enum {
    MAPPING_ROWS = 1000,
    MAPPING_NAME_SIZE = 512,
};

extern int mapping_paramnum[MAPPING_ROWS];                  // the slot the row drives
extern char mapping_trackname[MAPPING_ROWS][MAPPING_NAME_SIZE];  // the name as written (511 chars at most)
extern int mapping_type[MAPPING_ROWS];                      // 1: parameter row, 0: trigger row
extern int mapping_tracknum[MAPPING_ROWS];                  // the timeline track the row resolved to
extern int mapping_count;                                   // valid rows

// The live rows in use (they are not in the track table above, whose rows
// the driver walks as the file's events fall due).
enum {
    LIVE_ROWS = 256,
    LIVE_NOTES = -1,     // LiveRow::controller of a row that hears notes
    LIVE_ANY_CHANNEL = 0,
};

struct LiveRow {
    int slot;           // 0..15
    int type;           // 1: parameter row, 0: trigger row
    int channel;        // 1..16, or LIVE_ANY_CHANNEL
    int controller;     // 0..127, or LIVE_NOTES
    int low, high;      // the range 0-127 is scaled into
};

extern LiveRow live_rows[LIVE_ROWS];
extern int live_row_count;

// Whether a row's second field names a live source ("midi-in ...").
bool IsLiveSource(const char* field);

// Reads a live row from its fields (range may be null). False with what was
// expected in *expected, e.g. "expected \"notes\" or \"cc N\" after
// \"midi-in\", not \"foo\"".
bool ParseLiveRow(const char* slot, const char* source, const char* type, const char* range, LiveRow* row,
                  std::string* expected);

// Parses the file into the mapping table. Ends the process with status 1
// when the file cannot be opened. Rows beyond MAPPING_ROWS are left out, with
// a line in the log.
void ParseMIDITimeline(const char* mappingFile);

// Reloading while the show runs (for live editing). Stricter than the
// start-up parse, and quiet: a reload names what is wrong and keeps the table
// in use, and it never ends the process.

// One row of a table not yet in use.
struct MappingRow {
    int paramnum;           // 0..15
    std::string trackname;
    int type;               // 1: parameter row, 0: trigger row
    int tracknum;           // index into the track names it was resolved against; -1 for a live row
    bool live = false;      // a live row: source holds it (trackname is its second field)
    LiveRow source = {};
};

// Rows resolved against the track names of a timeline (one about to be
// loaded, or the one in use). With a file, the file is read strictly: every
// line that is not blank must be a row "slot,track,type" with a slot 0 to 15,
// the type "trig" or "param" and a track that tracknames has; otherwise false
// with the first bad line, e.g. "line 2: no track named \"acent\"", or
// "cannot open FILE". With a null file, the rows of the table in use, each
// found again by its name ("no track named \"lead\" (mapping row 1)" when
// one is missing). Equal names resolve to the first. Writes nothing.
bool ResolveMapping(const char* mappingFile, const std::vector<std::string>& tracknames,
                    std::vector<MappingRow>* rows, std::string* error);

// Makes rows the table in use, the live ones the live table. When the live
// rows differ from those in use, the live values held are forgotten
// (ForgetHeldShaderParams).
void UseMappingRows(const std::vector<MappingRow>& rows);

// Reads the file strictly against the loaded timeline (ResolveMapping) and,
// only if it is valid, puts its rows in use. False, with the reason in
// *error and the table as it was, otherwise. The driver's read positions
// are left to the caller.
bool ReloadMapping(const char* mappingFile, std::string* error);
