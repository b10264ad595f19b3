#include "live/chase.h"

#include <cmath>

static ChaseAction Act(int kind, double ms = 0.0)
{
    ChaseAction action;
    action.kind = kind;
    action.ms = ms;
    return action;
}

// Whether the decoder's estimate rests on a whole filter of quarter frames
// since it last started afresh: a timecode that jumped, or quarter frames
// held up on their way (a burst of late ones looks like a jump back), give
// an estimate that moves for two frames more.
static bool Settled(const MtcDecoder& decoder)
{
    return decoder.offset_count >= MTC_FILTER;
}

// Where a timecode time puts the show: the music time inside the show, or a
// hold at its edge.
static ChaseAction Place(Chase* chase, double target, bool play)
{
    if (target < 0.0) {
        chase->state = CHASE_HELD;
        return Act(CHASE_PAUSE_AT, 0.0);
    }
    if (target > chase->end_ms) {
        chase->state = CHASE_HELD;
        return Act(CHASE_PAUSE_AT, chase->end_ms);
    }
    chase->state = CHASE_LOCKED;
    chase->off_since_ms = -1.0;
    double aim = target + chase->lead_ms;
    return Act(play ? CHASE_PLAY_AT : CHASE_JUMP, aim < chase->end_ms ? aim : chase->end_ms);
}

void ChaseLanded(Chase* chase, const MtcDecoder& decoder, double now_ms, double music_ms)
{
    if (!decoder.known || !decoder.running || !Settled(decoder)) return;
    double behind = MtcTimeAt(decoder, now_ms) + chase->offset_ms - music_ms;
    double lead = chase->lead_ms + behind;
    chase->lead_ms = lead < 0.0 ? 0.0 : lead > 1000.0 ? 1000.0 : lead;
}

ChaseAction ChaseStep(Chase* chase, MtcDecoder* decoder, double now_ms, double music_ms, bool paused)
{
    bool located = MtcTakeLocate(decoder);
    if (!decoder->known) return Act(CHASE_NOTHING);
    double target = MtcTimeAt(*decoder, now_ms) + chase->offset_ms;
    double silence = MtcSilenceMs(*decoder, now_ms);
    bool running = decoder->running && silence <= MTC_GAP_MS;

    if (!running) {
        if (located) {
            // A locate while the timecode stands: show the place, paused.
            chase->state = CHASE_WAITING;
            double ms = target < 0.0 ? 0.0 : target > chase->end_ms ? chase->end_ms : target;
            return Act(CHASE_PAUSE_AT, ms);
        }
        if (chase->state == CHASE_LOCKED) chase->state = CHASE_RUN_ON;
        if (chase->state == CHASE_RUN_ON && silence > CHASE_RUN_ON_MS) {
            chase->state = CHASE_WAITING;
            return Act(CHASE_PAUSE);
        }
        return Act(CHASE_NOTHING);
    }

    double tolerance = 2.0 * 1000.0 / MtcFramesPerSecond(decoder->last.rate);
    if (chase->state != CHASE_LOCKED) {
        // A hold at an edge waits until the timecode comes inside the show.
        if (chase->state == CHASE_HELD && (target < 0.0 || target > chase->end_ms)) return Act(CHASE_NOTHING);
        if (chase->state == CHASE_RUN_ON && !paused) {
            // Back within the run-on: the show plays on until the estimate
            // has settled, and where it still is at the timecode (the
            // quarter frames were held up a moment) it is locked as it is.
            if (!Settled(*decoder)) return Act(CHASE_NOTHING);
            if (std::fabs(music_ms - target) <= tolerance) {
                chase->state = CHASE_LOCKED;
                return Act(CHASE_NOTHING);
            }
        }
        return Place(chase, target, true);
    }
    if (paused) return Place(chase, target, true);
    if (!Settled(*decoder)) return Act(CHASE_NOTHING);
    double difference = std::fabs(music_ms - target);
    if (difference > tolerance) return Place(chase, target, false);
    if (difference <= CHASE_FINE_MS) {
        chase->off_since_ms = -1.0;
        return Act(CHASE_NOTHING);
    }
    if (chase->off_since_ms < 0.0) chase->off_since_ms = now_ms;
    if (now_ms - chase->off_since_ms < CHASE_FINE_AFTER_MS || now_ms - chase->last_jump_ms < CHASE_FINE_EVERY_MS)
        return Act(CHASE_NOTHING);
    chase->off_since_ms = -1.0;
    chase->last_jump_ms = now_ms;
    return Place(chase, target, false);
}
