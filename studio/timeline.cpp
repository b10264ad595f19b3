#include "studio/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/show/playlist.h"
#include "engine/timeline/mapping.h"
#include "engine/timeline/takes.h"
#include "engine/timeline/timeline.h"
#include "studio/envelope.h"
#include "studio/overlay.h"

// Rows, from the top of the strip down, in pixels.
static const float SCENE_ROW = 16.0f;
static const float ENVELOPE_ROW = 24.0f;
static const float LANE_ROW = 14.0f;
static const float RULER_ROW = 14.0f;
static const float PAD = 2.0f;

// Milliseconds of one tick of the song (as the parameter driver counts).
static const double MS_PER_TICK = 1.212;
static const double FRAME_MS = 1000.0 / 60.0;

static const char* const SCENE_LABELS[8] = {"loading", "1 lead mask", "2 cop", "3 video", "4 long",
                                           "5 eye", "6 red circle", "7 logo"};
// Muted hues, one per scene, dark enough for white labels.
static const vec4 SCENE_COLORS[8] = {
    {{0.30f, 0.30f, 0.30f, 0.9f}}, {{0.45f, 0.18f, 0.14f, 0.9f}}, {{0.16f, 0.38f, 0.20f, 0.9f}},
    {{0.15f, 0.24f, 0.45f, 0.9f}}, {{0.48f, 0.40f, 0.12f, 0.9f}}, {{0.36f, 0.20f, 0.50f, 0.9f}},
    {{0.55f, 0.12f, 0.16f, 0.9f}}, {{0.28f, 0.22f, 0.52f, 0.9f}},
};
static const vec4 BACKGROUND = {{0.0f, 0.0f, 0.0f, 0.62f}};
static const vec4 LABEL = {{1.0f, 0.95f, 0.85f, 1.0f}};
static const vec4 DIM_LABEL = {{0.75f, 0.72f, 0.65f, 1.0f}};
static const vec4 LOUDNESS_PEAK = {{0.30f, 0.48f, 0.36f, 0.9f}};
static const vec4 LOUDNESS = {{0.62f, 0.85f, 0.66f, 0.95f}};
static const vec4 TICK = {{1.0f, 0.78f, 0.35f, 0.95f}};
static const vec4 RULER = {{0.8f, 0.8f, 0.8f, 0.7f}};
static const vec4 FRAME_TICK = {{0.6f, 0.6f, 0.6f, 0.5f}};
static const vec4 BOOKMARK = {{1.0f, 0.9f, 0.2f, 0.9f}};
static const vec4 RANGE = {{0.35f, 0.55f, 1.0f, 0.22f}};
static const vec4 RANGE_LOOPING = {{0.35f, 0.6f, 1.0f, 0.38f}};
static const vec4 RANGE_EDGE = {{0.5f, 0.7f, 1.0f, 0.9f}};
static const vec4 GHOST = {{1.0f, 1.0f, 1.0f, 0.45f}};
static const vec4 PLAYHEAD = {{1.0f, 0.3f, 0.25f, 1.0f}};
static const vec4 TAKE_TICK = {{0.55f, 0.85f, 1.0f, 0.95f}};
static const vec4 MUTED_TICK = {{0.45f, 0.45f, 0.5f, 0.6f}};
static const vec4 MUTED_LABEL = {{0.5f, 0.5f, 0.5f, 1.0f}};
static const vec4 RECORDING = {{1.0f, 0.22f, 0.2f, 1.0f}};
static const vec4 SELECTED = {{1.0f, 1.0f, 1.0f, 1.0f}};

// Whether the last strip drawn had the recording's lane.
static bool record_lane = false;

// Counts the lanes' rebuilds: part of the kept picture's key.
static unsigned long long lanes_version = 0;

struct Lane {
    int slot;
    std::string label;
    std::vector<double> due_ms;   // ascending
};

static std::vector<Lane> lanes;

// --- the view -------------------------------------------------------------------------------

static void Clamp(TimelineView* v)
{
    double show = std::max(v->show_ms, 1.0);
    v->span_ms = std::clamp(v->span_ms, std::min(TIMELINE_MIN_SPAN_MS, show), show);
    v->start_ms = std::clamp(v->start_ms, 0.0, show - v->span_ms);
}

TimelineView TimelineWholeShow(double show_ms, double width)
{
    TimelineView v;
    v.show_ms = show_ms;
    v.width = width;
    v.start_ms = 0.0;
    v.span_ms = show_ms;
    Clamp(&v);
    return v;
}

double TimelineTimeAt(const TimelineView& v, double x)
{
    if (v.width <= 0.0) return 0.0;
    return std::clamp(v.start_ms + x / v.width * v.span_ms, 0.0, v.show_ms);
}

double TimelineXAt(const TimelineView& v, double ms)
{
    if (v.span_ms <= 0.0) return 0.0;
    return (ms - v.start_ms) / v.span_ms * v.width;
}

void TimelineZoom(TimelineView* v, double x, double factor)
{
    if (v->width <= 0.0 || !(factor > 0.0)) return;
    double anchor = v->start_ms + x / v->width * v->span_ms;
    v->span_ms *= factor;
    Clamp(v);
    v->start_ms = anchor - x / v->width * v->span_ms;
    Clamp(v);
}

void TimelinePan(TimelineView* v, double dx)
{
    if (v->width <= 0.0) return;
    v->start_ms -= dx / v->width * v->span_ms;
    Clamp(v);
}

void TimelineResize(TimelineView* v, double show_ms, double width)
{
    bool whole = v->span_ms <= 0.0 || v->span_ms >= v->show_ms;
    v->show_ms = show_ms;
    v->width = width;
    if (whole) v->span_ms = show_ms;
    Clamp(v);
}

// --- layout ---------------------------------------------------------------------------------

// The lanes under the scenes and the loudness: the slots', the takes', and
// the recording's while a take is being recorded.
static size_t LaneCount()
{
    return lanes.size() + takes.size() + (record_lane ? 1 : 0);
}

float TimelineHeight()
{
    return SCENE_ROW + ENVELOPE_ROW + LANE_ROW * (float)LaneCount() + RULER_ROW + 2.0f * PAD;
}

bool TimelineHit(int window_height, int y)
{
    return y >= window_height - (int)TimelineHeight() && y < window_height;
}

// --- lanes ----------------------------------------------------------------------------------

void TimelineBuildLanes()
{
    lanes_version++;
    lanes.clear();
    for (int r = 0; r < mapping_count && r < MAPPING_ROWS; r++) {
        int slot = mapping_paramnum[r];
        auto lane = std::find_if(lanes.begin(), lanes.end(), [slot](const Lane& l) { return l.slot == slot; });
        if (lane == lanes.end()) {
            lanes.push_back({slot, std::to_string(slot), {}});
            lane = lanes.end() - 1;
        }
        lane->label += std::string(" ") + mapping_trackname[r];
        int t = mapping_tracknum[r];
        if (t < 0 || t >= TIMELINE_TRACKS) continue;
        int length = std::min(timeline_tracklength[t], (int)TIMELINE_EVENTS);
        // The events that set the slot to a value: Note Ons for a trigger
        // row, Control Changes for a parameter row.
        int wanted = mapping_type[r] == 0 ? msgNoteOn : msgSetParameter;
        for (int k = 0; k < length; k++) {
            const MIDI_MSG& e = timeline[t][k];
            int type = e.bImpliedMsg ? e.iImpliedMsg : e.iType;
            if (type == wanted) lane->due_ms.push_back(std::floor(e.dwAbsPos * MS_PER_TICK));
        }
    }
    std::sort(lanes.begin(), lanes.end(), [](const Lane& a, const Lane& b) { return a.slot < b.slot; });
    for (Lane& lane : lanes) std::sort(lane.due_ms.begin(), lane.due_ms.end());
}

std::vector<std::string> TimelineLaneLabels()
{
    std::vector<std::string> labels;
    for (const Lane& lane : lanes) labels.push_back(lane.label);
    return labels;
}

// --- drawing --------------------------------------------------------------------------------

// A vertical line at music time ms from y0 to y1, if in view.
static void Line(const TimelineView& v, double ms, float y0, float y1, float width, const vec4& color)
{
    double x = TimelineXAt(v, ms);
    if (x < -width || x > v.width + width) return;
    OverlayRect((float)x - width * 0.5f, y0, (float)x + width * 0.5f, y1, color);
}

static void DrawScenes(const TimelineView& v, const TimelineMarks& marks, float top)
{
    float bottom = top - SCENE_ROW;
    float baseline = bottom + 3.0f;
    if (marks.loading) {
        OverlayRect(0.0f, bottom, (float)v.width, top, SCENE_COLORS[0]);
        OverlayText(SCENE_LABELS[0], 4.0f, baseline, LABEL, (float)v.width);
        return;
    }
    for (int scene = 1; scene <= 7; scene++) {
        // The last scene stays until the end of the music.
        double end = scene == 7 ? v.show_ms : SceneEndMillis(scene);
        double x0 = std::max(0.0, TimelineXAt(v, SceneStartMillis(scene)));
        double x1 = std::min(v.width, TimelineXAt(v, end));
        if (x1 <= x0) continue;
        OverlayRect((float)x0, bottom, (float)x1 - 1.0f, top, SCENE_COLORS[scene]);
        OverlayText(SCENE_LABELS[scene], (float)x0 + 3.0f, baseline, LABEL, (float)x1 - 2.0f);
    }
}

std::string TimelineLoudnessNote()
{
    if (ReadyEnvelope()) return "";
    if (const std::string* failure = EnvelopeFailure()) return "loudness: " + *failure;
    return "loudness: decoding the soundtrack";
}

static void DrawLoudness(const TimelineView& v, float top)
{
    float bottom = top - ENVELOPE_ROW;
    const std::vector<float>* envelope = ReadyEnvelope();
    if (!envelope) {
        OverlayText(TimelineLoudnessNote(), 4.0f, bottom + 7.0f, DIM_LABEL, (float)v.width);
        return;
    }
    static float loudest = 0.0f;
    static const std::vector<float>* measured = nullptr;
    if (measured != envelope) {
        loudest = 1e-6f;
        for (float value : *envelope) loudest = std::max(loudest, value);
        measured = envelope;
    }
    // Each column: the loudest moment in it, dim, and its mean loudness,
    // bright, as a wave display draws peak and level.
    float middle = (top + bottom) * 0.5f, half = ENVELOPE_ROW * 0.5f - 1.0f;
    for (int x = 0; x < (int)v.width; x++) {
        EnvelopeLevel level = EnvelopeOver(*envelope, TimelineTimeAt(v, x), TimelineTimeAt(v, x + 1));
        float peak = std::max(0.5f, level.peak / loudest * half);
        float mean = std::max(0.5f, level.mean / loudest * half);
        OverlayRect((float)x, middle - peak, (float)x + 1.0f, middle + peak, LOUDNESS_PEAK);
        OverlayRect((float)x, middle - mean, (float)x + 1.0f, middle + mean, LOUDNESS);
    }
}

static void DrawLane(const TimelineView& v, const Lane& lane, float top)
{
    float bottom = top - LANE_ROW;
    // One tick per column, however many events fall in it.
    auto first = std::lower_bound(lane.due_ms.begin(), lane.due_ms.end(), v.start_ms);
    auto last = std::upper_bound(lane.due_ms.begin(), lane.due_ms.end(), v.start_ms + v.span_ms);
    int previous = -1;
    for (auto it = first; it != last; ++it) {
        int x = (int)std::floor(TimelineXAt(v, *it));
        if (x == previous) continue;
        previous = x;
        OverlayRect((float)x, bottom + 2.0f, (float)x + 1.0f, top - 1.0f, TICK);
    }
    float width = OverlayTextWidth(lane.label) + 6.0f;
    OverlayRect(0.0f, bottom + 1.0f, width, top, BACKGROUND);
    OverlayText(lane.label, 3.0f, bottom + 3.0f, DIM_LABEL, (float)v.width);
}

// A take's label: its name, and whether it is muted.
static std::string TakeLabel(const Take& take)
{
    return take.muted ? take.name + " (muted)" : take.name;
}

// A take's lane: a tick per column holding any of its events.
static void DrawTakeLane(const TimelineView& v, const Take& take, const std::string& label, float top,
                         const vec4& tick, const vec4& text)
{
    float bottom = top - LANE_ROW;
    int previous = -1;
    for (const TakeEvent& e : take.events) {
        double ms = TakeTickMs(e.tick);
        if (ms < v.start_ms || ms > v.start_ms + v.span_ms) continue;
        int x = (int)std::floor(TimelineXAt(v, ms));
        // A selected event is drawn wide and white over whatever shares its column.
        if (e.selected) {
            OverlayRect((float)x - 1.0f, bottom + 1.0f, (float)x + 2.0f, top, SELECTED);
            continue;
        }
        if (x == previous) continue;
        previous = x;
        OverlayRect((float)x, bottom + 2.0f, (float)x + 1.0f, top - 1.0f, tick);
    }
    float width = OverlayTextWidth(label) + 6.0f;
    OverlayRect(0.0f, bottom + 1.0f, width, top, BACKGROUND);
    OverlayText(label, 3.0f, bottom + 3.0f, text, (float)v.width);
}

// The top of the first take's lane, in the strip's own rows (0 at its foot).
static float TakesTop()
{
    return TimelineHeight() - PAD - SCENE_ROW - ENVELOPE_ROW - LANE_ROW * (float)lanes.size();
}

int TimelineTakeLaneAt(int window_height, int y)
{
    float row = (float)(window_height - y);
    float top = TakesTop();
    for (size_t i = 0; i < takes.size(); i++, top -= LANE_ROW)
        if (row <= top && row > top - LANE_ROW) return (int)i;
    return -1;
}

int TimelineTakeLabelAt(int window_height, int x, int y)
{
    float row = (float)(window_height - y);
    float top = TakesTop();
    for (size_t i = 0; i < takes.size(); i++, top -= LANE_ROW) {
        if (row > top || row <= top - LANE_ROW) continue;
        return x < OverlayTextWidth(TakeLabel(takes[i])) + 6.0f ? (int)i : -1;
    }
    return -1;
}

// "4:30", "4:30.5" or "4:30.25", as fine as the step needs.
static std::string TimeLabel(double ms, double step_ms)
{
    int decimals = step_ms >= 1000.0 ? 0 : step_ms >= 100.0 ? 1 : 2;
    double seconds = ms / 1000.0;
    int minutes = (int)(seconds / 60.0);
    char text[32];
    snprintf(text, sizeof text, "%d:%0*.*f", minutes, decimals ? 3 + decimals : 2, decimals,
             seconds - minutes * 60.0);
    return text;
}

static void DrawRuler(const TimelineView& v, float top)
{
    float bottom = top - RULER_ROW;
    double ms_per_px = v.span_ms / std::max(1.0, v.width);
    // Labels at least 64 pixels apart, on a round step.
    static const double STEPS[] = {100, 200, 500, 1000, 2000, 5000, 10000, 15000, 30000, 60000, 120000};
    double step = STEPS[10];
    for (double s : STEPS)
        if (s / ms_per_px >= 64.0) {
            step = s;
            break;
        }
    // A tick per video frame once frames are far enough apart to tell.
    if (FRAME_MS / ms_per_px >= 3.0) {
        double first = std::ceil(v.start_ms / FRAME_MS) * FRAME_MS;
        for (double t = first; t <= v.start_ms + v.span_ms; t += FRAME_MS)
            Line(v, t, top - 4.0f, top, 1.0f, FRAME_TICK);
    }
    double minor = step / 5.0;
    for (double t = std::ceil(v.start_ms / minor) * minor; t <= v.start_ms + v.span_ms; t += minor) {
        bool major = std::fmod(t + 0.5, step) < 1.0;
        Line(v, t, major ? bottom : top - 6.0f, top, 1.0f, RULER);
        if (major) {
            double x = TimelineXAt(v, t);
            OverlayText(TimeLabel(t, step), (float)x + 3.0f, bottom + 2.0f, DIM_LABEL, (float)v.width);
        }
    }
}

static std::string RecordLabel(const TimelineMarks& marks)
{
    return "rec " + (marks.recording_take ? marks.recording_take->name : std::string("armed"));
}

// The take being recorded: a tick per column holding any of its events,
// right of its label. Its events are in time order, so each column
// costs a search, not a walk over every event before it.
static void DrawRecorded(const TimelineView& v, const TimelineMarks& marks)
{
    if (!record_lane || !marks.recording_take) return;
    const std::vector<TakeEvent>& events = marks.recording_take->events;
    float top = TakesTop() - LANE_ROW * (float)takes.size(), bottom = top - LANE_ROW;
    int left = (int)std::ceil(OverlayTextWidth(RecordLabel(marks)) + 6.0f);   // the label's background
    auto column = [&v](const TakeEvent& e) { return (int)std::floor(TimelineXAt(v, TakeTickMs(e.tick))); };
    auto e = std::partition_point(events.begin(), events.end(),
                                  [&v](const TakeEvent& e) { return TakeTickMs(e.tick) < v.start_ms; });
    while (e != events.end() && TakeTickMs(e->tick) <= v.start_ms + v.span_ms) {
        int x = column(*e);
        if (x >= left) OverlayRect((float)x, bottom + 2.0f, (float)x + 1.0f, top - 1.0f, RECORDING);
        e = std::partition_point(e, events.end(), [&](const TakeEvent& n) { return column(n) <= x; });
    }
}

// What the strip's kept part shows, hashed: it is built again when any of
// it changes.
static unsigned long long KeyOf(const TimelineView& v, const TimelineMarks& marks)
{
    unsigned long long h = 1469598103934665603ULL;
    auto mix = [&h](const void* data, size_t size) {
        const unsigned char* p = (const unsigned char*)data;
        for (size_t i = 0; i < size; i++) h = (h ^ p[i]) * 1099511628211ULL;
    };
    double numbers[] = {v.start_ms, v.span_ms, v.show_ms, v.width, marks.range_a, marks.range_b};
    bool flags[] = {marks.loading, marks.has_range, marks.range_looping};
    const void* envelope = ReadyEnvelope();
    const void* failure = EnvelopeFailure();
    mix(numbers, sizeof numbers);
    mix(flags, sizeof flags);
    mix(&envelope, sizeof envelope);
    mix(&failure, sizeof failure);
    mix(&lanes_version, sizeof lanes_version);
    mix(&takes_version, sizeof takes_version);
    // The recording's events are drawn over the kept part every frame: a
    // new one must not make the strip build every take's lane again.
    bool open = marks.recording_take != nullptr;
    mix(&marks.recording, sizeof marks.recording);
    mix(&open, sizeof open);
    if (marks.bookmarks)
        for (const Bookmark& mark : *marks.bookmarks) mix(&mark.seconds, sizeof mark.seconds);
    return h;
}

// Everything but the playhead and the drag's ghost.
static void DrawKept(const TimelineView& v, const TimelineMarks& marks)
{
    float height = TimelineHeight();
    float top = height;
    OverlayRect(0.0f, 0.0f, (float)v.width, height, BACKGROUND);
    top -= PAD;
    DrawScenes(v, marks, top);
    top -= SCENE_ROW;
    if (marks.loading) return;
    DrawLoudness(v, top);
    top -= ENVELOPE_ROW;
    for (const Lane& lane : lanes) {
        DrawLane(v, lane, top);
        top -= LANE_ROW;
    }
    for (const Take& take : takes) {
        DrawTakeLane(v, take, TakeLabel(take), top, take.muted ? MUTED_TICK : TAKE_TICK,
                     take.muted ? MUTED_LABEL : DIM_LABEL);
        top -= LANE_ROW;
    }
    if (record_lane) {
        // The usual red dot; the take's events as they come are drawn over
        // the kept part (DrawRecorded).
        static const Take nothing;
        std::string label = RecordLabel(marks);
        DrawTakeLane(v, nothing, label, top, RECORDING, RECORDING);
        float x = OverlayTextWidth(label) + 8.0f, middle = top - LANE_ROW / 2.0f;
        OverlayRect(x, middle - 3.0f, x + 6.0f, middle + 3.0f, RECORDING);
        top -= LANE_ROW;
    }
    DrawRuler(v, top);

    float strip_top = height - PAD;
    if (marks.has_range) {
        double x0 = std::max(0.0, TimelineXAt(v, marks.range_a));
        double x1 = std::min(v.width, TimelineXAt(v, marks.range_b));
        if (x1 > x0)
            OverlayRect((float)x0, 0.0f, (float)x1, strip_top, marks.range_looping ? RANGE_LOOPING : RANGE);
        Line(v, marks.range_a, 0.0f, strip_top, 1.0f, RANGE_EDGE);
        Line(v, marks.range_b, 0.0f, strip_top, 1.0f, RANGE_EDGE);
    }
    if (marks.bookmarks)
        for (const Bookmark& mark : *marks.bookmarks) {
            Line(v, mark.seconds * 1000.0, 0.0f, strip_top, 1.0f, BOOKMARK);
            Line(v, mark.seconds * 1000.0, strip_top - 5.0f, strip_top, 5.0f, BOOKMARK);
        }
}

void TimelineDraw(const TimelineView& v, const TimelineMarks& marks)
{
    record_lane = marks.recording;
    unsigned long long key = KeyOf(v, marks);
    if (!OverlayKeptIs(key)) {
        OverlayBeginKept(key);
        DrawKept(v, marks);
        OverlayEndKept();
    }
    OverlayShowKept();
    if (marks.loading) return;
    DrawRecorded(v, marks);
    float strip_top = TimelineHeight() - PAD;
    if (marks.ghost_ms >= 0.0) Line(v, marks.ghost_ms, 0.0f, strip_top, 1.0f, GHOST);
    Line(v, marks.playhead_ms, 0.0f, strip_top, 2.0f, PLAYHEAD);
}
