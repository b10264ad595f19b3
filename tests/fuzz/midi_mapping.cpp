// libFuzzer target: the track mapping file parser on arbitrary text, then
// the parameter driver over the rows it produced.
#include <cstdint>
#include <cstring>

#include "engine/show/playlist.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/params.h"
#include "engine/timeline/timeline.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitFuzzInput("mapping");

    // A small timeline: named tracks with notes, controllers and an end.
    const char* names[] = {"lead", "drums", " lead", "a", "", "12345678"};
    timeline_trackcount = 6;
    for (int t = 0; t < timeline_trackcount; t++) {
        strcpy(timeline_trackname[t], names[t]);
        for (int i = 0; i < 6; i++) {
            MIDI_MSG& m = timeline[t][i];
            memset(&m, 0, sizeof m);
            m.dwAbsPos = DWORD(i * 10 * (t + 1));
            m.iType = i % 3 == 0 ? msgNoteOn : i % 3 == 1 ? msgSetParameter : msgMetaEvent;
            m.MsgData.NoteOn.iNote = 60 + i;
            m.MsgData.NoteParameter.iParam = 100 + i;
        }
        timeline_tracklength[t] = 6;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = WriteFuzzInput(data, size);

    ParseMIDITimeline(path);
    memset(timeline_trackindex, 0, sizeof timeline_trackindex);
    const float clocks[] = {0.0f, 50.0f, 1e9f};
    for (float clock : clocks) {
        millis = clock;
        for (int i = 0; i < 8; i++) UpdateShaderParams();
    }
    return 0;
}
