#include "engine/timeline/params.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "engine/state/clock.h"
#include "engine/state/hooks.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/takes.h"
#include "engine/timeline/timeline.h"

int scene_shader_params[16] = {-1};
int scene_shader_param_type[16] = {-1};

// Milliseconds of one tick of the song: 384 ticks per quarter note at
// 465408 microseconds per quarter.
static const double MS_PER_TICK = 1.212;

// Where CatchUpShaderParams has brought the driver to (whole ms).
static long long driver_clock = 0;


// The live positions held per slot (see ForgetHeldShaderParams).
struct HeldParam {
    bool held;
    int value, type;
};
static HeldParam held_params[16];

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
        if (log && shader_param_written) shader_param_written(slot, value);
    }
    return consumed;
}

static void ApplyTakeEvent(const TakeEvent& e, bool quiet)
{
    if (e.size == 3)
        ApplyTakeMIDI(e.bytes, e.size, quiet);
    else
        ApplyTakeSlot(e.slot, e.value, e.type, quiet);
}

// Every unmuted take's events of this phase that are due at clock `now`;
// the events of the other phase due now wait for theirs, and the cursor
// moves past them all once the step's last phase has run.
static void PlayTakes(long long now, TakePhase phase, bool quiet)
{
    if (!takes_playing) return;
    for (Take& take : takes) {
        if (take.muted) continue;
        size_t k = take.next;
        for (; k < take.events.size() && (long long)TakeTickMs(take.events[k].tick) <= now; k++) {
            const TakeEvent& e = take.events[k];
            TakePhase due = e.size == 3 ? TAKE_BEFORE_DRIVER : TAKE_AFTER_DRIVER;
            if (due == phase) ApplyTakeEvent(e, quiet);
        }
        if (phase == TAKE_AFTER_DRIVER) take.next = k;
    }
}

// A logic step's pass: the takes' MIDI input due now goes first, as live
// input drained before the pass does, their OSC writes after it.
static void StepPass(bool log)
{
    long long now = ClockNow(millis);
    PlayTakes(now, TAKE_BEFORE_DRIVER, !log);
    DriverPass(now, log);
    PlayTakes(now, TAKE_AFTER_DRIVER, !log);
}

void UpdateShaderParams()
{
    StepPass(true);
}

void UpdateShaderParamsQuietly()
{
    StepPass(false);
}

static void WriteSlot(int slot, int value, int type, bool notify = true)
{
    scene_shader_params[slot] = value;
    scene_shader_param_type[slot] = type;
    if (notify && shader_param_written) shader_param_written(slot, value);
}

// 0-127 into low..high, rounded to the nearest.
static int Scale(int value, int low, int high)
{
    return low + (int)std::lround((double)(high - low) * value / 127.0);
}

// A channel message through the live rows; `hold` keeps a controller's
// value (a performer's position), `notify` tells the hook.
static int ApplyMIDI(const unsigned char* message, int size, bool hold, bool notify)
{
    if (size < 3) return 0;
    int kind = message[0] & 0xF0, channel = (message[0] & 0x0F) + 1;
    int data1 = message[1] & 0x7F, data2 = message[2] & 0x7F;
    bool note_on = kind == 0x90 && data2 > 0;
    bool note_off = kind == 0x80 || (kind == 0x90 && data2 == 0);
    bool controller = kind == 0xB0;
    if (!note_on && !note_off && !controller) return 0;

    int written = 0;
    for (int r = 0; r < live_row_count && r < LIVE_ROWS; r++) {
        const LiveRow& row = live_rows[r];
        if (row.slot < 0 || row.slot > 15) continue;
        if (row.channel != LIVE_ANY_CHANNEL && row.channel != channel) continue;
        int value;
        if (row.controller == LIVE_NOTES) {
            if (controller) continue;
            if (note_off) value = -1;
            else value = row.type == 0 ? data1 : Scale(data2, row.low, row.high);
        } else {
            if (!controller || data1 != row.controller) continue;
            value = row.type == 0 ? data2 : Scale(data2, row.low, row.high);
            if (hold) held_params[row.slot] = HeldParam{true, value, row.type};
        }
        WriteSlot(row.slot, value, row.type, notify);
        written++;
    }
    return written;
}

int ApplyLiveMIDI(const unsigned char* message, int size)
{
    return ApplyMIDI(message, size, true, true);
}

int ApplyTakeMIDI(const unsigned char* message, int size, bool quiet)
{
    return ApplyMIDI(message, size, false, !quiet);
}

void ApplyTakeSlot(int slot, int value, int type, bool quiet)
{
    if (slot < 0 || slot > 15) return;
    WriteSlot(slot, value, type == 1 ? 1 : 0, !quiet);
}

bool SetShaderParam(int slot, int value, int type)
{
    if (slot < 0 || slot > 15) return false;
    type = type == 1 ? 1 : 0;
    // A trigger's value is a moment, as a note is: only parameters are held.
    held_params[slot] = HeldParam{type == 1, value, type};
    WriteSlot(slot, value, type);
    return true;
}

void ForgetHeldShaderParams()
{
    for (HeldParam& h : held_params) h.held = false;
}

void ResetShaderParams()
{
    for (int i = 0; i < 16; i++) {
        scene_shader_params[i] = i == 0 ? -1 : 0;
        scene_shader_param_type[i] = i == 0 ? -1 : 0;
    }
    for (int t = 0; t < TIMELINE_TRACKS; t++) timeline_trackindex[t] = 0;
    RewindTakes();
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
    RestoreHeldShaderParams();
}

void RestoreHeldShaderParams()
{
    for (int slot = 0; slot < 16; slot++) {
        if (!held_params[slot].held) continue;
        scene_shader_params[slot] = held_params[slot].value;
        scene_shader_param_type[slot] = held_params[slot].type;
    }
}
