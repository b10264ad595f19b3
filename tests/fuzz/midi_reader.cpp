// libFuzzer target: the MIDI file reader on arbitrary bytes, each event
// through the event dump, and the same file through the timeline loader.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/timeline.h"
#include "midi/mididump.h"
#include "midi/midifile.h"

static char path[64];

static void RemoveInputFile()
{
    unlink(path);
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader opens files by name, so every input goes through one file.
    // In memory where possible: rewriting a file on disk for every input
    // costs far more than the code under test.
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    snprintf(path, sizeof path, "%s/vornak-fuzz-midi-%d.mid", dir, int(getpid()));
    atexit(RemoveInputFile);
    // The dump and the loader write to standard output; the fuzzer's own
    // report goes to standard error.
    if (!freopen("/dev/null", "w", stdout)) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen(path, "wb");
    if (!f) abort();
    fwrite(data, 1, size, f);
    fclose(f);

    MIDI_FILE* mf = midiFileOpen(path);
    if (mf) {
        // One record reads the tracks in turn, one event at a time, so
        // running status and positions cross between tracks as they may.
        MIDI_MSG msg;
        midiReadInitMessage(&msg);
        int n = midiReadGetNumTracks(mf);
        for (bool more = true; more;) {
            more = false;
            for (int t = 0; t < n; t++) {
                if (!midiReadGetNextMessage(mf, t, &msg)) continue;
                more = true;
                DebugPrintEvent(msg.bImpliedMsg ? msg.iImpliedMsg : msg.iType, msg);
            }
        }
        midiReadGetNextMessage(mf, n, &msg);
        midiReadFreeMessage(&msg);
        midiFileClose(mf);
    }
    LoadMIDIEventList(path);
    return 0;
}
