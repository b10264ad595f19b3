// The cost of one UpdateShaderParams call with 1000 mapping rows spread over
// 64 tracks:
//   - AllRowsDue: every row consumes an event (the clock is far ahead), the
//     most work one pass can do; parameter rows on controllers and trigger
//     rows on Note Offs, so nothing is logged;
//   - NoteOnsLogged: the same with trigger rows on Note Ons, each logged
//     (standard output to /dev/null);
//   - Waiting: the first row's next event lies ahead, the common case
//     between two events.
//
//     build/bench/bench_midi_params
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/show/playlist.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/params.h"
#include "engine/timeline/timeline.h"

namespace {

const int TRACKS = 64;
const int EVENTS = 20000;  // per track; cursors start over before running out

void SetUpTimeline(tMIDI_MSG triggerEvent)
{
    for (int t = 0; t < TRACKS; t++) {
        for (int i = 0; i < EVENTS; i++) {
            MIDI_MSG& m = timeline[t][i];
            memset(&m, 0, sizeof m);
            m.dwAbsPos = DWORD(i);
            m.iType = t % 2 ? msgSetParameter : triggerEvent;
            m.MsgData.NoteOn.iNote = 36 + i % 60;
            m.MsgData.NoteParameter.iParam = i % 128;
        }
        timeline_tracklength[t] = EVENTS;
    }
    timeline_trackcount = TRACKS;
    for (int r = 0; r < 1000; r++) {
        mapping_tracknum[r] = r % TRACKS;
        mapping_type[r] = r % 2;  // parameter rows on odd tracks, trigger rows on even ones
        mapping_paramnum[r] = r % 16;
    }
    mapping_count = 1000;
    memset(timeline_trackindex, 0, sizeof timeline_trackindex);
}

void RunPasses(benchmark::State& state)
{
    millis = 1e9f;
    for (auto _ : state) {
        UpdateShaderParams();
        // About 16 rows share each track: start over well before the end.
        if (timeline_trackindex[0] > EVENTS - 100) memset(timeline_trackindex, 0, sizeof timeline_trackindex);
    }
    state.counters["rows"] = mapping_count;
}

void BM_UpdateShaderParams_AllRowsDue(benchmark::State& state)
{
    SetUpTimeline(msgNoteOff);
    RunPasses(state);
}
BENCHMARK(BM_UpdateShaderParams_AllRowsDue);

void BM_UpdateShaderParams_NoteOnsLogged(benchmark::State& state)
{
    SetUpTimeline(msgNoteOn);
    // The log goes to /dev/null for the run; the report after it to the
    // real standard output again.
    fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    RunPasses(state);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
}
BENCHMARK(BM_UpdateShaderParams_NoteOnsLogged);

void BM_UpdateShaderParams_Waiting(benchmark::State& state)
{
    SetUpTimeline(msgNoteOff);
    millis = 0.0f;
    memset(timeline_trackindex, 0, sizeof timeline_trackindex);
    for (int t = 0; t < TRACKS; t++) timeline_trackindex[t] = 1;  // next events at tick 1: 1.212 ms ahead
    for (auto _ : state) UpdateShaderParams();
    state.counters["rows"] = mapping_count;
}
BENCHMARK(BM_UpdateShaderParams_Waiting);

}  // namespace

BENCHMARK_MAIN();
