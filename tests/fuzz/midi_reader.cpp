// libFuzzer target: the MIDI file reader on arbitrary bytes, each event
// through the event dump, and the same file through the timeline loader.
#include <cstdint>

#include "engine/timeline/timeline.h"
#include "midi/mididump.h"
#include "midi/midifile.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitFuzzInput("midi");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = WriteFuzzInput(data, size);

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
