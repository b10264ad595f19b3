#include "engine/timeline/mapping.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/timeline/ggets.h"
#include "engine/timeline/timeline.h"

int mapping_paramnum[MAPPING_ROWS];
char mapping_trackname[MAPPING_ROWS][MAPPING_NAME_SIZE];
int mapping_type[MAPPING_ROWS];
int mapping_tracknum[MAPPING_ROWS];
int mapping_count = 0;

// Splits a line at its commas into at most three fields, in place. Runs of
// commas count as one, so no field is empty. Returns the number of fields.
static int SplitFields(char* line, char* fields[3])
{
    int count = 0;
    char* p = line;
    while (count < 3) {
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

// Parses one line into row *n and counts it when it resolves to a track.
// False when the row resolved but the table is full.
static bool ParseRow(char* line, int lineNumber, int* n)
{
    size_t len = strlen(line);
    if (len > 0 && line[len - 1] == '\r') line[len - 1] = 0;

    char* fields[3];
    int count = SplitFields(line, fields);
    if (count < 3) {
        if (count > 0) printf("ParseMIDITimeline: line %d has fewer than three fields, skipped\n", lineNumber);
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
    while (fggets(&line, f) == 0) {
        lineNumber++;
        bool full = !ParseRow(line, lineNumber, &n);
        free(line);
        line = nullptr;
        if (full) break;
    }
    free(line);  // the part read by a line that ran out of memory, if any
    fclose(f);

    mapping_count = n;
    printf("--- VORNAK ENGINE: ParseMIDITimeline() success\n");
}
