/*
 * Converts timecodes to frame counts, times and text, decodes incoming MTC messages into a running
 * clock, and builds outgoing ones. MtcFeed sorts each message into a quarter frame or a full
 * frame, and both update the MtcDecoder that the caller owns. Quarter frames add offsets between
 * timecode time and steady time to a small ring, from which MtcTimeAt extrapolates. A full frame
 * empties that ring and sets a standing position. Arrival times and now_ms must come from the same
 * clock.
 */
#include "live/mtc.h"

#include <cmath>
#include <cstdio>

// Indexed by MtcRate. Drop-frame counts to 30 here because it skips numbers, not pictures; its
// true speed is in MtcFramesPerSecond.
static const int NOMINAL_FPS[4] = {24, 25, 30, 30};

double MtcFramesPerSecond(int rate)
{
    switch (rate) {
    case MTC_24: return 24.0;
    case MTC_25: return 25.0;
    case MTC_2997_DROP: return 30000.0 / 1001.0;
    default: return 30.0;
    }
}

bool TimecodeValid(const Timecode& tc)
{
    if (tc.rate < 0 || tc.rate > 3) return false;
    if (tc.hours < 0 || tc.hours > 23 || tc.minutes < 0 || tc.minutes > 59 || tc.seconds < 0 || tc.seconds > 59)
        return false;
    if (tc.frames < 0 || tc.frames >= NOMINAL_FPS[tc.rate]) return false;
    // Drop-frame: frames 0 and 1 of a minute not divisible by ten do not exist.
    if (tc.rate == MTC_2997_DROP && tc.seconds == 0 && tc.frames < 2 && tc.minutes % 10 != 0) return false;
    return true;
}

// Counts as if no number were dropped, then takes off two per minute except each tenth.
// 00:01:00;02 gives 1802 - 2 = 1800, right after 1799 for 00:00:59;29.
long TimecodeFrameNumber(const Timecode& tc)
{
    long fps = NOMINAL_FPS[tc.rate & 3];
    long minutes = tc.hours * 60L + tc.minutes;
    long n = (minutes * 60 + tc.seconds) * fps + tc.frames;
    if (tc.rate == MTC_2997_DROP) n -= 2 * (minutes - minutes / 10);
    return n;
}

Timecode TimecodeOfFrame(long n, int rate)
{
    rate &= 3;
    long fps = NOMINAL_FPS[rate];
    if (n < 0) n = 0;
    if (rate == MTC_2997_DROP) {
        // Put the dropped numbers back: 2 per minute, but none in every tenth.
        const long per_ten_minutes = 17982, per_minute = 1798;
        // The first minute of each ten holds 1800 frames, two more than the others, hence rest -
        // 2. For n = 1800 that is 1798 / 1798 = 1, so n becomes 1802 and reads 00:01:00;02.
        long tens = n / per_ten_minutes, rest = n % per_ten_minutes;
        n += 18 * tens + (rest > 1 ? 2 * ((rest - 2) / per_minute) : 0);
    }
    Timecode tc;
    tc.rate = rate;
    tc.frames = (int)(n % fps);
    tc.seconds = (int)(n / fps % 60);
    tc.minutes = (int)(n / (fps * 60) % 60);
    // Hours wrap, so a full day's count comes out as 00:00:00:00 again.
    tc.hours = (int)(n / (fps * 3600) % 24);
    return tc;
}

double TimecodeMs(const Timecode& tc)
{
    return (double)TimecodeFrameNumber(tc) * 1000.0 / MtcFramesPerSecond(tc.rate);
}

std::string TimecodeText(const Timecode& tc)
{
    char text[32];
    snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", tc.hours, tc.minutes, tc.seconds,
             tc.rate == MTC_2997_DROP ? ';' : ':', tc.frames);
    return text;
}

static double FrameMs(int rate)
{
    return 1000.0 / MtcFramesPerSecond(rate);
}

// The old offsets stay in the array; a count of zero hides them, and refilling from slot 0 keeps
// the valid ones at the front.
static void ResetFilter(MtcDecoder* d)
{
    d->offset_count = 0;
    d->offset_next = 0;
}

static void AddOffset(MtcDecoder* d, double offset)
{
    d->offsets[d->offset_next] = offset;
    d->offset_next = (d->offset_next + 1) % MTC_FILTER;
    if (d->offset_count < MTC_FILTER) d->offset_count++;
}

// Needs at least one offset, since slot 0 is read unconditionally; callers test offset_count
// first.
static double BestOffset(const MtcDecoder& d)
{
    double best = d.offsets[0];
    for (int i = 1; i < d.offset_count; i++) best = std::max(best, d.offsets[i]);
    return best;
}

// A quarter frame whose time is known: tc_ms at its arrival.
static void QuarterFrameTime(MtcDecoder* d, double tc_ms, double arrived_ms)
{
    // Timecode 1000 ms arriving at 5000 gives -4000; the same stream 3 ms late gives -4003, and
    // the maximum keeps -4000.
    double offset = tc_ms - arrived_ms;
    // The timecode jumped (or first came): what came before says nothing.
    if (d->offset_count > 0 && std::fabs(offset - BestOffset(*d)) > 2.0 * FrameMs(d->last.rate)) ResetFilter(d);
    AddOffset(d, offset);
    d->known = true;
    d->running = true;
}

// The eight pieces as a timecode; false if they make none.
static bool Assemble(const int p[8], Timecode* tc)
{
    // Each field comes low four bits first: seconds 37 arrive as 5 and 2, giving 5 | 32. Piece 7
    // shares its bits between the top of the hours and the rate.
    tc->frames = p[0] | (p[1] & 1) << 4;
    tc->seconds = p[2] | (p[3] & 3) << 4;
    tc->minutes = p[4] | (p[5] & 3) << 4;
    tc->hours = p[6] | (p[7] & 1) << 4;
    tc->rate = (p[7] >> 1) & 3;
    return TimecodeValid(*tc);
}

static bool FeedQuarterFrame(MtcDecoder* d, int data, double arrived_ms)
{
    int piece = (data >> 4) & 7, value = data & 15;
    // After a gap the timecode may be anywhere: wait for a whole sequence.
    if (d->running && arrived_ms - d->last_arrival_ms > MTC_GAP_MS) d->running = false;
    // Set even for pieces that are then ignored, so a reverse run does not count as silence.
    d->last_arrival_ms = arrived_ms;
    if (piece == 0) {
        d->next_piece = 0;
        // The sequence that starts now names the frame two after the last one.
        if (d->known && d->running) d->sequence_frame += 2;
    }
    if (piece != d->next_piece) {
        // Out of order (a reverse run, a lost message): wait for a piece 0.
        d->next_piece = -1;
        return true;
    }
    d->pieces[piece] = value;
    d->next_piece = piece + 1;
    if (piece < 7) {
        // Between assembled timecodes the running time moves on by a quarter
        // frame each.
        if (d->known && d->running)
            QuarterFrameTime(d, ((double)d->sequence_frame + piece / 4.0) * FrameMs(d->last.rate), arrived_ms);
        return true;
    }
    d->next_piece = -1;
    Timecode tc;
    // On an invalid set, last and sequence_frame stay as they were, and the next piece 0 counts on
    // from them.
    if (!Assemble(d->pieces, &tc)) return true;
    // Must precede QuarterFrameTime, which takes its jump threshold from last.rate.
    d->last = tc;
    d->sequence_frame = TimecodeFrameNumber(tc);
    QuarterFrameTime(d, ((double)d->sequence_frame + 1.75) * FrameMs(tc.rate), arrived_ms);
    return true;
}

static bool FeedFullFrame(MtcDecoder* d, const unsigned char* b)
{
    Timecode tc;
    tc.hours = b[5] & 0x1F;
    tc.rate = (b[5] >> 5) & 3;
    tc.minutes = b[6];
    tc.seconds = b[7];
    tc.frames = b[8];
    // Checked before the decoder is touched, so a malformed message leaves it unchanged.
    if (!TimecodeValid(tc)) return false;
    d->last = tc;
    d->sequence_frame = TimecodeFrameNumber(tc);
    d->known = true;
    // Makes MtcTimeAt return the located position until a whole quarter-frame sequence has come
    // in.
    d->running = false;
    d->next_piece = -1;
    ResetFilter(d);
    d->located = true;
    return true;
}

bool MtcFeed(MtcDecoder* d, const unsigned char* b, int size, double arrived_ms)
{
    // The size is tested before the bytes are read. In the full frame b[2], the device number, may
    // be anything.
    if (size == 2 && b[0] == 0xF1 && b[1] < 0x80) return FeedQuarterFrame(d, b[1], arrived_ms);
    if (size == 10 && b[0] == 0xF0 && b[1] == 0x7F && b[3] == 0x01 && b[4] == 0x01 && b[9] == 0xF7)
        return FeedFullFrame(d, b);
    return false;
}

double MtcTimeAt(const MtcDecoder& d, double now_ms)
{
    // Silence alone does not clear running, so the estimate keeps advancing; callers detect a stop
    // with MtcSilenceMs.
    if (d.running && d.offset_count > 0) return now_ms + BestOffset(d);
    return TimecodeMs(d.last);
}

double MtcSilenceMs(const MtcDecoder& d, double now_ms)
{
    if (d.last_arrival_ms < 0.0) return 1e18;
    return now_ms - d.last_arrival_ms;
}

// Several full frames between two calls are reported as one locate.
bool MtcTakeLocate(MtcDecoder* d)
{
    bool located = d->located;
    d->located = false;
    return located;
}

// The reverse of Assemble: minutes 59 (0x3B) become 0x4B for piece 4 and 0x53 for piece 5.
unsigned char MtcQuarterFrameData(const Timecode& tc, int piece)
{
    int value = 0;
    switch (piece & 7) {
    case 0: value = tc.frames & 15; break;
    case 1: value = tc.frames >> 4 & 1; break;
    case 2: value = tc.seconds & 15; break;
    case 3: value = tc.seconds >> 4 & 3; break;
    case 4: value = tc.minutes & 15; break;
    case 5: value = tc.minutes >> 4 & 3; break;
    case 6: value = tc.hours & 15; break;
    default: value = (tc.hours >> 4 & 1) | (tc.rate & 3) << 1; break;
    }
    return (unsigned char)((piece & 7) << 4 | value);
}

// The fields are written without range checks, so tc must be valid: hours above 31 would spill
// into the rate bits.
void MtcFullFrame(const Timecode& tc, unsigned char out[10])
{
    const unsigned char bytes[10] = {0xF0, 0x7F, 0x7F, 0x01, 0x01, (unsigned char)((tc.rate & 3) << 5 | tc.hours),
                                     (unsigned char)tc.minutes, (unsigned char)tc.seconds,
                                     (unsigned char)tc.frames, 0xF7};
    for (int i = 0; i < 10; i++) out[i] = bytes[i];
}
