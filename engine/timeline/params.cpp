#include "engine/timeline/params.h"

#include <climits>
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

// Where CatchUpShaderParams has brought the driver to (whole ms).
static long long driver_clock = 0;

// Events stored in track t, at most the store's size.
static int TrackLength(int t)
{
    return timeline_tracklength[t] < TIMELINE_EVENTS ? timeline_tracklength[t] : TIMELINE_EVENTS;
}

// An event's time in whole milliseconds: its tick times 1.212, truncated.
static long long DueMs(const MIDI_MSG& e)
{
    return (long long)(e.dwAbsPos * MS_PER_TICK);
}

// A music time as whole milliseconds, truncated toward zero. A time that is
// not a number reaches no event.
static long long ClockNow(float ms)
{
    double m = ms;
    if (std::isnan(m)) return -1;
    if (m >= 9e18) return 9000000000000000000LL;
    if (m <= -9e18) return -9000000000000000000LL;
    return (long long)m;
}

// One pass over the mapping rows at clock `now` (whole milliseconds), as
// described in params.h; `log` writes the Note On lines. Returns whether any
// row consumed an event.
static bool DriverPass(long long now, bool log)
{
    bool consumed = false;
    for (int r = 0; r < mapping_count && r < MAPPING_ROWS; r++) {
        int t = mapping_tracknum[r];
        if (t < 0 || t >= TIMELINE_TRACKS) continue;
        int k = timeline_trackindex[t];
        int length = TrackLength(t);
        if (k >= length) continue;  // exhausted

        const MIDI_MSG& e = timeline[t][k];
        if (now < DueMs(e)) return consumed;  // rows below wait until this one has caught up

        timeline_trackindex[t] = k + 1;
        consumed = true;
        int type = e.bImpliedMsg ? e.iImpliedMsg : e.iType;
        int slot = mapping_paramnum[r];
        int value = -1;
        int slotType;
        if (mapping_type[r] == 0) {
            slotType = 0;
            if (type == msgNoteOn) {
                value = e.MsgData.NoteOn.iNote;
                if (log)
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
    return consumed;
}

void UpdateShaderParams()
{
    DriverPass(ClockNow(millis), true);
}

void ResetShaderParams()
{
    for (int i = 0; i < 16; i++) {
        scene_shader_params[i] = i == 0 ? -1 : 0;
        scene_shader_param_type[i] = i == 0 ? -1 : 0;
    }
    for (int t = 0; t < TIMELINE_TRACKS; t++) timeline_trackindex[t] = 0;
    driver_clock = 0;
}

// The earliest time after `now` at which a mapped track's next event falls
// due; LLONG_MAX when every mapped track is exhausted.
static long long NextDue(long long now)
{
    long long next = LLONG_MAX;
    for (int r = 0; r < mapping_count && r < MAPPING_ROWS; r++) {
        int t = mapping_tracknum[r];
        if (t < 0 || t >= TIMELINE_TRACKS) continue;
        int k = timeline_trackindex[t];
        if (k >= TrackLength(t)) continue;
        long long due = DueMs(timeline[t][k]);
        if (due > now && due < next) next = due;
    }
    return next;
}

void CatchUpShaderParams(float ms)
{
    long long target = ClockNow(ms);
    // A run's logic steps come so often that every clock value in between is
    // seen, and nothing changes between two due times: stop at each of them
    // and pass until the rows have taken all they take there. Where a row
    // waits for the one above it, which events it gets depends on this.
    long long now = driver_clock;
    while (now <= target) {
        while (DriverPass(now, false)) {}
        driver_clock = now;
        long long next = NextDue(now);
        if (next > target) break;
        now = next;
    }
    if (target > driver_clock) {
        while (DriverPass(target, false)) {}
        driver_clock = target;
    }
}

void SeekShaderParams(float ms)
{
    ResetShaderParams();
    CatchUpShaderParams(ms);
}
