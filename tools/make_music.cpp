// Writes the song's MIDI file and the default of the mapping file that ties
// its tracks, and a live MIDI input's pads, to the show's parameter slots:
//     make_music [MIDI-FILE [MAPPING-FILE]]
//     make_music --mapping-only [MAPPING-FILE]
// (default data/music/music.mid and data/music/mapping.txt).
//
// The mapping is the maker's file: it is kept in git, and the studio
// reloads it as they edit it. The default is written only where there is
// no mapping file; a file that is the default already is left as it is,
// and so is any other, which a person has changed.
#include <cstdio>
#include <cstring>
#include <string>

#include "midi/midifile.h"
#include "tools/lib/midi_song.h"

// The live rows after the song's own (for vornak --midi-in): pads on
// channel 10, where pad controllers send their drums, drive the eye scene as
// the accent and flash tracks do. A pad's note goes into slot 0 (note 65
// clears the feedback), and while a pad is held slot 1 holds 127, the
// purple flash.
static const char* const LIVE_ROWS =
    "0,midi-in channel 10 notes,trig\n"
    "1,midi-in channel 10 notes,param,127..127\n";

static const char* const DEFAULT_MAPPING_PATH = "data/music/mapping.txt";

// The whole file at path into *text; false when it cannot be opened.
static bool ReadWhole(const char* path, std::string* text)
{
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text->append(buffer, n);
    fclose(f);
    return true;
}

// Writes the default mapping where there is none; leaves a mapping that
// exists alone. 0, or 1 when the default cannot be written.
static int WriteDefaultMapping(const char* path)
{
    std::string existing;
    if (ReadWhole(path, &existing)) {
        std::string wanted = std::string(song_mapping_text) + LIVE_ROWS;
        if (existing == wanted)
            printf("make_music: %s is the default mapping already\n", path);
        else
            printf("make_music: %s has been changed by hand: kept as it is\n", path);
        return 0;
    }
    printf("make_music: writing the default mapping to %s\n", path);
    bool ok = WriteSongMapping(path);
    FILE* f = ok ? fopen(path, "ab") : nullptr;
    ok = f && fputs(LIVE_ROWS, f) >= 0;
    if (f) ok = fclose(f) == 0 && ok;
    if (!ok) {
        fprintf(stderr, "make_music: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "--mapping-only") == 0)
        return WriteDefaultMapping(argc > 2 ? argv[2] : DEFAULT_MAPPING_PATH);
    const char* midiPath = argc > 1 ? argv[1] : "data/music/music.mid";
    const char* mappingPath = argc > 2 ? argv[2] : DEFAULT_MAPPING_PATH;

    printf("make_music: writing %s\n", midiPath);
    if (!WriteSongMIDI(midiPath)) {
        fprintf(stderr, "make_music: cannot write %s\n", midiPath);
        return 1;
    }
    // Read it back: the summary shows what the show will load.
    MIDI_FILE* mf = midiFileOpen(midiPath);
    if (!mf) {
        fprintf(stderr, "make_music: cannot read back %s\n", midiPath);
        return 1;
    }
    MIDI_MSG msg;
    midiReadInitMessage(&msg);
    long events = 0;
    DWORD end = 0;
    for (int t = 0; t < midiReadGetNumTracks(mf); t++) {
        while (midiReadGetNextMessage(mf, t, &msg)) {
            events++;
            if (msg.dwAbsPos > end) end = msg.dwAbsPos;
        }
    }
    printf("make_music: %d tracks, %ld events, %u ticks at %d per quarter (%.1f ms)\n",
           midiReadGetNumTracks(mf), events, end, midiFileGetPPQN(mf), end * 1.212);
    midiReadFreeMessage(&msg);
    midiFileClose(mf);

    return WriteDefaultMapping(mappingPath);
}
