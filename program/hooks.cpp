#include "program/hooks.h"

#include "engine/music/soundtrack.h"
#include "engine/render/assets.h"
#include "engine/show/frameloop.h"
#include "engine/show/jump.h"
#include "engine/show/transport.h"
#include "live/live.h"
#include "program/options.h"
#include "studio/control.h"
#include "studio/record.h"
#include "studio/studio.h"

static const ProgramOptions* given = nullptr;
// The MIDI input in the studio: while a take records, only at the steps
// the take can play it back at (studio/record.h).
static void StudioInputPoll()
{
    if (StudioInputDue()) LiveDrainInput();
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
