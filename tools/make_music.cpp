// Writes the song's MIDI file and the mapping file that ties its tracks to
// the show's parameter slots:
//     make_music [MIDI-FILE [MAPPING-FILE]]
// (default data/music/music.mid and data/music/mapping.txt).
#include <cstdio>

#include "midi/midifile.h"
#include "tools/lib/midi_song.h"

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
    if (!WriteSongMapping(mappingPath)) {
        fprintf(stderr, "make_music: cannot write %s\n", mappingPath);
        return 1;
    }
    return 0;
}
