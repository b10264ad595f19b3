#include "program/hooks.h"

#include "engine/music/soundtrack.h"
#include "engine/render/assets.h"
#include "engine/show/frameloop.h"
#include "engine/show/jump.h"
#include "engine/show/transport.h"
#include "engine/state/clock.h"
#include "engine/timeline/takes.h"
#include "live/live.h"
#include "program/options.h"
#include "studio/control.h"
#include "studio/record.h"
#include "studio/studio.h"

static const ProgramOptions* given = nullptr;
// The due time (whole ms) of the tick that the last drain of the MIDI input
// while recording was kept at.
static long long drained_due = -1;

// The studio's MIDI input while a take records: drained only at the first
// step of each tick's whole millisecond. The driver plays a take's event
// at the first step whose whole-millisecond clock reaches its tick's, so
// an event applied at a later step of that millisecond (the idle steps
// between frames come a fraction of a millisecond apart) would play back
// a step or two sooner than it was performed. It waits at most the 1.2 ms
// to the next tick.
static void StudioInputPoll()
{
    if (StudioRecording() && !StudioPaused()) {
        long long due = (long long)TakeTickMs(TakeTickDueAt(millis));
        if (due == drained_due) return;
        drained_due = due;
    } else {
        drained_due = -1;
    }
    LiveDrainInput();
}
static bool cue_pending = false;   // --from: the show phase begins with a jump there

// The plain show's finished frame, when an option needs it: the jump to
// --from as the show phase begins, and --loop's new start.
static void ShowFrameComplete()
{
    if (!assets_loaded) return;
    if (cue_pending) {
        cue_pending = false;
        plain_transport.jump((float)(given->show.from * 1000.0), nullptr);
    }
    if (given->show.loop) StartAgainAtEnd(plain_transport);
}

void InstallHooks(const ProgramOptions& options)
{
    given = &options;
    bool studio = options.studio.studio;
    bool live = LiveOptionsGiven(options.live);

    // 1. Before a frame is drawn: the live layer's poll (OSC, the chase,
    //    MTC out), so that what it does is in the frame drawn next. The
    //    studio calls its seam from its own frame, before its reloads.
    if (live && studio) studio_live_poll = LivePollFrame;
    if (live && !studio) frame_begin = LivePollFrame;

    // 2. In each logic step, before the parameter driver's pass: the MIDI
    //    input that came since the last one.
    if (LiveMidiInOpen()) live_input_poll = studio ? StudioInputPoll : LiveDrainInput;

    // 3. With every slot the driver writes: the OSC subscribers' accents.
    if (LiveOscOpen()) shader_param_written = LiveSendAccent;

    // 4. The frame's picture finished: the studio's overlay and held
    //    picture, or the plain show's start time and --loop's new round.
    if (studio) {
        frame_complete = StudioFrameComplete;
        if (LiveMidiInOpen() || LiveOscOpen()) studio_live_line = LiveOverlayLine;
        // 5. The live events the show applied: the studio's recording.
        live_midi_applied = StudioRecordMIDI;
        live_slot_applied = StudioRecordSlot;
        return;
    }
    if (options.show.from_given || options.show.loop) frame_complete = ShowFrameComplete;
    if (options.show.from_given) {
        // The soundtrack waits at the start time for the first music step.
        CueMusic((float)(options.show.from * 1000.0));
        cue_pending = true;
    }
}
