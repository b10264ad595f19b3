#include "engine/timeline/params.h"

#include <cmath>
#include <cstdio>

#include "engine/core/playlist.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/timeline.h"

int scene_shader_params[16] = {-1};
int scene_shader_param_type[16] = {-1};

// Milliseconds of one tick of the song: 384 ticks per quarter note at
// 465408 microseconds per quarter.
static const double MS_PER_TICK = 1.212;

// The clock as whole milliseconds, truncated toward zero. A clock that is
// not a number reaches no event.
static long long ClockNow()
{
    double m = millis;
    if (std::isnan(m)) return -1;
    if (m >= 9e18) return 9000000000000000000LL;
    if (m <= -9e18) return -9000000000000000000LL;
    return (long long)m;
}

void UpdateShaderParams()
{
    long long now = ClockNow();
    for (int r = 0; r < mapping_count && r < MAPPING_ROWS; r++) {
        int t = mapping_tracknum[r];
        if (t < 0 || t >= TIMELINE_TRACKS) continue;
        int k = timeline_trackindex[t];
        int length = timeline_tracklength[t] < TIMELINE_EVENTS ? timeline_tracklength[t] : TIMELINE_EVENTS;
        if (k >= length) continue;  // exhausted

        const MIDI_MSG& e = timeline[t][k];
        long long due = (long long)(e.dwAbsPos * MS_PER_TICK);
        if (now < due) return;  // rows below wait until this one has caught up

        timeline_trackindex[t] = k + 1;
        int type = e.bImpliedMsg ? e.iImpliedMsg : e.iType;
        int slot = mapping_paramnum[r];
        int value = -1;
        int slotType;
        if (mapping_type[r] == 0) {
            slotType = 0;
            if (type == msgNoteOn) {
                value = e.MsgData.NoteOn.iNote;
                printf("track #%d, len %d, pos %d: dwAbsPos: %u (millis: %lld) -> noteon: %d\n", t,
                       timeline_tracklength[t], timeline_trackindex[t], e.dwAbsPos, now, value);
            }
        } else {
            slotType = 1;
            if (type == msgSetParameter) value = e.MsgData.NoteParameter.iParam;
        }
        if (slot < 0 || slot > 15) continue;
        scene_shader_params[slot] = value;
        scene_shader_param_type[slot] = slotType;
    }
}
