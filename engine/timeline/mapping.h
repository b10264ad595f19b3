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
    int tracknum;           // index into the track names it was resolved against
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

// Makes rows the table in use.
void UseMappingRows(const std::vector<MappingRow>& rows);

// Reads the file strictly against the loaded timeline (ResolveMapping) and,
// only if it is valid, puts its rows in use. False, with the reason in
// *error and the table as it was, otherwise. The driver's read positions
// are left to the caller.
bool ReloadMapping(const char* mappingFile, std::string* error);
