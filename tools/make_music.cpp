// Writes the song's MIDI file and the mapping file that ties its tracks, and
// a live MIDI input's pads, to the show's parameter slots:
//     make_music [MIDI-FILE [MAPPING-FILE]]
// (default data/music/music.mid and data/music/mapping.txt).
#include <cstdio>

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

int main(int argc, char** argv)
{
    const char* midiPath = argc > 1 ? argv[1] : "data/music/music.mid";
    const char* mappingPath = argc > 2 ? argv[2] : "data/music/mapping.txt";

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

    printf("make_music: writing %s\n", mappingPath);
    bool ok = WriteSongMapping(mappingPath);
    FILE* f = ok ? fopen(mappingPath, "ab") : nullptr;
    ok = f && fputs(LIVE_ROWS, f) >= 0;
    if (f) ok = fclose(f) == 0 && ok;
    if (!ok) {
        fprintf(stderr, "make_music: cannot write %s\n", mappingPath);
        return 1;
    }
    return 0;
}
