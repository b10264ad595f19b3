#include "engine/timeline/mapping.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "engine/timeline/ggets.h"
#include "engine/timeline/params.h"
#include "engine/timeline/timeline.h"

int mapping_paramnum[MAPPING_ROWS];
char mapping_trackname[MAPPING_ROWS][MAPPING_NAME_SIZE];
int mapping_type[MAPPING_ROWS];
int mapping_tracknum[MAPPING_ROWS];
int mapping_count = 0;
LiveRow live_rows[LIVE_ROWS];
int live_row_count = 0;

// A track row reads three fields, a live row up to four; a fifth tells a
// live row it has too many.
enum { MAX_FIELDS = 5 };

// Splits a line at its commas into at most MAX_FIELDS fields, in place. Runs
// of commas count as one, so no field is empty. Returns the number of fields.
static int SplitFields(char* line, char* fields[MAX_FIELDS])
{
    int count = 0;
    char* p = line;
    while (count < MAX_FIELDS) {
        while (*p == ',') p++;
        if (!*p) break;
        fields[count++] = p;
        while (*p && *p != ',') p++;
        if (*p) *p++ = 0;
    }
    return count;
}

// Reads the slot number like atoi, without its undefined behaviour on
// overflow: values beyond int are limited to its range.
static int ParseSlot(const char* text)
{
    long v = strtol(text, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return int(v);
}

// A carriage return before the line feed is not part of the line.
static void DropCarriageReturn(char* line)
{
    size_t len = strlen(line);
    if (len > 0 && line[len - 1] == '\r') line[len - 1] = 0;
}

static const char LIVE_PREFIX[] = "midi-in ";

bool IsLiveSource(const char* field)
{
    return strncmp(field, LIVE_PREFIX, sizeof LIVE_PREFIX - 1) == 0;
}

// A whole field as an integer from low to high: digits with an optional
// sign, nothing else.
static bool ReadInt(const std::string& text, long low, long high, long* value)
{
    if (text.empty() || text.size() > 12) return false;
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 10);
    if (*end != '\0' || text[0] == ' ' || text[0] == '\t' || v < low || v > high) return false;
    *value = v;
    return true;
}

static std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// The words after "midi-in": [channel N] (notes | cc N).
static bool ParseLiveSource(const char* source, LiveRow* row, std::string* expected)
{
    std::istringstream words(source + sizeof LIVE_PREFIX - 1);
    std::string word;
    long value = 0;
    row->channel = LIVE_ANY_CHANNEL;
    words >> word;
    if (word == "channel") {
        std::string number;
        words >> number;
        if (!ReadInt(number, 1, 16, &value)) {
            *expected = "expected a channel from 1 to 16 after \"channel\", not " + Quoted(number);
            return false;
        }
        row->channel = (int)value;
        word.clear();
        words >> word;
    }
    if (word == "notes") {
        row->controller = LIVE_NOTES;
    } else if (word == "cc") {
        std::string number;
        words >> number;
        if (!ReadInt(number, 0, 127, &value)) {
            *expected = "expected a controller number from 0 to 127 after \"cc\", not " + Quoted(number);
            return false;
        }
        row->controller = (int)value;
    } else {
        *expected = "expected \"notes\" or \"cc N\" in " + Quoted(source) + ", not " + Quoted(word);
        return false;
    }
    std::string rest;
    if (words >> rest) {
        *expected = "expected nothing after the source in " + Quoted(source) + ", not " + Quoted(rest);
        return false;
    }
    return true;
}

// LOW..HIGH, each -32768 to 32767.
static bool ParseLiveRange(const char* range, LiveRow* row, std::string* expected)
{
    row->low = 0;
    row->high = 127;
    if (!range) return true;
    std::string text = range;
    size_t dots = text.find("..");
    long low = 0, high = 0;
    if (dots == std::string::npos || !ReadInt(text.substr(0, dots), -32768, 32767, &low) ||
        !ReadInt(text.substr(dots + 2), -32768, 32767, &high)) {
        *expected = "expected a range LOW..HIGH of numbers from -32768 to 32767, not " + Quoted(text);
        return false;
    }
    row->low = (int)low;
    row->high = (int)high;
    return true;
}

bool ParseLiveRow(const char* slot, const char* source, const char* type, const char* range, LiveRow* row,
                  std::string* expected)
{
    long value = 0;
    if (!ReadInt(slot, 0, 15, &value)) {
        *expected = "expected a slot from 0 to 15, not " + Quoted(slot);
        return false;
    }
    row->slot = (int)value;
    if (strcmp(type, "trig") == 0) {
        row->type = 0;
    } else if (strcmp(type, "param") == 0) {
        row->type = 1;
    } else {
        *expected = "expected the type trig or param, not " + Quoted(type);
        return false;
    }
    return ParseLiveSource(source, row, expected) && ParseLiveRange(range, row, expected);
}

// Reads the fields of a live row; the reason when it is none.
static bool ReadLiveFields(char* fields[MAX_FIELDS], int count, LiveRow* row, std::string* expected)
{
    if (count > 4) {
        *expected = "expected at most four fields in a live row (slot,midi-in ...,type,LOW..HIGH), not " +
                    Quoted(fields[4]);
        return false;
    }
    return ParseLiveRow(fields[0], fields[1], fields[2], count > 3 ? fields[3] : nullptr, row, expected);
}

// Adds a start-up live row, or says why it is left out.
static void ParseLiveLine(char* fields[MAX_FIELDS], int count, const char* file, int lineNumber)
{
    LiveRow row;
    std::string expected;
    if (!ReadLiveFields(fields, count, &row, &expected)) {
        printf("ParseMIDITimeline: %s:%d: %s; the row is left out\n", file, lineNumber, expected.c_str());
        return;
    }
    if (live_row_count == LIVE_ROWS) {
        printf("ParseMIDITimeline: %s:%d: more than %d live rows, the row is left out\n", file, lineNumber,
               LIVE_ROWS);
        return;
    }
    live_rows[live_row_count++] = row;
}

// Parses one line into row *n and counts it when it resolves to a track.
// False when the row resolved but the table is full.
static bool ParseRow(char* line, const char* file, int lineNumber, int* n)
{
    DropCarriageReturn(line);

    char* fields[MAX_FIELDS];
    int count = SplitFields(line, fields);
    if (count < 3) {
        if (count > 0) printf("ParseMIDITimeline: line %d has fewer than three fields, skipped\n", lineNumber);
        return true;
    }
    if (IsLiveSource(fields[1])) {
        ParseLiveLine(fields, count, file, lineNumber);
        return true;
    }
    int slot = ParseSlot(fields[0]);
    const char* name = fields[1];
    int type = strcmp(fields[2], "param") == 0 ? 1 : 0;

    int t = 0;
    while (t < timeline_trackcount && strcmp(timeline_trackname[t], name) != 0) t++;
    if (t == timeline_trackcount) return true;  // no such track: the row is dropped
    if (*n == MAPPING_ROWS) {
        printf("ParseMIDITimeline: more than %d rows, the rest are left out\n", MAPPING_ROWS);
        return false;
    }

    printf("MIDI track #%d (\"%s\") maps to shader param %d, type: %s\n", t, name, slot,
           type ? "param" : "trig");
    if (slot < 0 || slot > 15)
        printf("ParseMIDITimeline: shader param %d does not exist (0-15), the row drives nothing\n", slot);
    mapping_paramnum[*n] = slot;
    snprintf(mapping_trackname[*n], MAPPING_NAME_SIZE, "%s", name);
    mapping_type[*n] = type;
    mapping_tracknum[*n] = t;
    *n += 1;
    return true;
}

void ParseMIDITimeline(const char* mappingFile)
{
    printf("--- VORNAK ENGINE: ParseMIDITimeline(\"%s\")\n", mappingFile);
    FILE* f = fopen(mappingFile, "r");
    if (!f) {
        printf("ParseMIDITimeline error: MIDI mapping file \"%s\" cannot be opened\n", mappingFile);
        exit(1);
    }

    int n = 0;
    int lineNumber = 0;
    char* line = nullptr;
    live_row_count = 0;
    while (fggets(&line, f) == 0) {
        lineNumber++;
        bool full = !ParseRow(line, mappingFile, lineNumber, &n);
        free(line);
        line = nullptr;
        if (full) break;
    }
    free(line);  // the part read by a line that ran out of memory, if any
    fclose(f);

    mapping_count = n;
    printf("--- VORNAK ENGINE: ParseMIDITimeline() success\n");
}

// The index of the first track called name; -1 if there is none.
static int FindTrack(const std::string& name, const std::vector<std::string>& tracknames)
{
    for (size_t t = 0; t < tracknames.size(); t++)
        if (tracknames[t] == name) return (int)t;
    return -1;
}

static bool IsBlank(const char* line)
{
    for (; *line; line++)
        if (*line != ' ' && *line != '\t') return false;
    return true;
}

// The live rows, or the track rows, among rows.
static int CountRows(const std::vector<MappingRow>& rows, bool live)
{
    int n = 0;
    for (const MappingRow& row : rows) n += row.live == live;
    return n;
}

// Checks one non-blank line as the reload reads it and appends its row. The
// reason it is refused; empty when it is a row.
static std::string AddStrictRow(char* line, const std::vector<std::string>& tracknames,
                                std::vector<MappingRow>* rows)
{
    char* fields[MAX_FIELDS];
    int count = SplitFields(line, fields);
    if (count < 3) return "not a row of three fields (slot,track,type)";
    if (IsLiveSource(fields[1])) {
        LiveRow live;
        std::string expected;
        if (!ReadLiveFields(fields, count, &live, &expected)) return expected;
        if (CountRows(*rows, true) == LIVE_ROWS) return "more than " + std::to_string(LIVE_ROWS) + " live rows";
        MappingRow row{live.slot, fields[1], live.type, -1};
        row.live = true;
        row.source = live;
        rows->push_back(row);
        return std::string();
    }
    char* end = nullptr;
    long slot = strtol(fields[0], &end, 10);
    if (end == fields[0] || *end != '\0' || slot < 0 || slot > 15)
        return "slot \"" + std::string(fields[0]) + "\" is not a number from 0 to 15";
    int type;
    if (strcmp(fields[2], "param") == 0) {
        type = 1;
    } else if (strcmp(fields[2], "trig") == 0) {
        type = 0;
    } else {
        return "type \"" + std::string(fields[2]) + "\" is neither trig nor param";
    }
    int track = FindTrack(fields[1], tracknames);
    if (track < 0) return "no track named \"" + std::string(fields[1]) + "\"";
    if (CountRows(*rows, false) == MAPPING_ROWS) return "more than " + std::to_string(MAPPING_ROWS) + " rows";
    rows->push_back(MappingRow{(int)slot, fields[1], type, track});
    return std::string();
}

// The whole file read strictly; false at the first line that is no row.
static bool ReadStrictMapping(const char* mappingFile, const std::vector<std::string>& tracknames,
                              std::vector<MappingRow>* rows, std::string* error)
{
    FILE* f = fopen(mappingFile, "r");
    if (!f) {
        *error = std::string("cannot open ") + mappingFile;
        return false;
    }
    rows->clear();
    std::string why;
    int lineNumber = 0;
    char* line = nullptr;
    int got = 0;
    while (why.empty() && (got = fggets(&line, f)) == 0) {
        lineNumber++;
        DropCarriageReturn(line);
        if (!IsBlank(line)) why = AddStrictRow(line, tracknames, rows);
        free(line);
        line = nullptr;
    }
    free(line);  // the part read by a line that ran out of memory, if any
    fclose(f);
    if (why.empty() && got == 1) {
        lineNumber++;
        why = "out of memory";
    }
    if (why.empty()) return true;
    *error = "line " + std::to_string(lineNumber) + ": " + why;
    return false;
}

bool ResolveMapping(const char* mappingFile, const std::vector<std::string>& tracknames,
                    std::vector<MappingRow>* rows, std::string* error)
{
    if (mappingFile) return ReadStrictMapping(mappingFile, tracknames, rows, error);
    rows->clear();
    for (int r = 0; r < mapping_count; r++) {
        int track = FindTrack(mapping_trackname[r], tracknames);
        if (track < 0) {
            *error = "no track named \"" + std::string(mapping_trackname[r]) + "\" (mapping row " +
                     std::to_string(r + 1) + ")";
            return false;
        }
        rows->push_back(MappingRow{mapping_paramnum[r], mapping_trackname[r], mapping_type[r], track});
    }
    for (int r = 0; r < live_row_count; r++) {
        MappingRow row{live_rows[r].slot, "midi-in", live_rows[r].type, -1};
        row.live = true;
        row.source = live_rows[r];
        rows->push_back(row);
    }
    return true;
}

static bool SameLiveRow(const LiveRow& a, const LiveRow& b)
{
    return a.slot == b.slot && a.type == b.type && a.channel == b.channel && a.controller == b.controller &&
           a.low == b.low && a.high == b.high;
}

// Whether rows hold other live rows than the live table in use.
static bool LiveRowsChange(const std::vector<MappingRow>& rows)
{
    int r = 0;
    for (const MappingRow& row : rows) {
        if (!row.live || r >= LIVE_ROWS) continue;
        if (r >= live_row_count || !SameLiveRow(live_rows[r], row.source)) return true;
        r++;
    }
    return r != live_row_count;
}

void UseMappingRows(const std::vector<MappingRow>& rows)
{
    // The positions held from the live rows belong to those rows: when the
    // maker edits them, a jump must not bring back a value that no row of
    // the new table would write.
    if (LiveRowsChange(rows)) ForgetHeldShaderParams();
    int n = 0;
    live_row_count = 0;
    for (const MappingRow& row : rows) {
        if (row.live) {
            if (live_row_count < LIVE_ROWS) live_rows[live_row_count++] = row.source;
            continue;
        }
        if (n == MAPPING_ROWS) continue;
        mapping_paramnum[n] = row.paramnum;
        snprintf(mapping_trackname[n], MAPPING_NAME_SIZE, "%s", row.trackname.c_str());
        mapping_type[n] = row.type;
        mapping_tracknum[n] = row.tracknum;
        n++;
    }
    mapping_count = n;
}

bool ReloadMapping(const char* mappingFile, std::string* error)
{
    std::vector<MappingRow> rows;
    if (!ResolveMapping(mappingFile, TimelineTrackNames(), &rows, error)) return false;
    UseMappingRows(rows);
    error->clear();
    return true;
}
