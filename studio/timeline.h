// The studio's timeline strip: the whole show along the bottom of the
// window, drawn after the post pass with the overlay's kit (so no capture,
// saved picture or audience sees it).
//
// From the top: the scenes as labelled blocks, the soundtrack's loudness,
// one lane per mapped parameter slot with a tick at every MIDI event that
// drives it, one lane per take, and a ruler of music time; over them the playhead, the loop
// range and the bookmarks. The view shows a stretch of music time across the
// window's width: the whole show, down to 2 seconds, zoomed around the
// pointer and panned by the mouse.
#pragma once

#include <string>
#include <vector>

#include "studio/bookmarks.h"

// The narrowest view: 2 seconds across the window.
constexpr double TIMELINE_MIN_SPAN_MS = 2000.0;

// Which stretch of music time the strip shows across its width.
struct TimelineView {
    double start_ms = 0.0;   // at the left edge
    double span_ms = 0.0;    // across the width
    double show_ms = 0.0;    // the whole show: 0 to show_ms
    double width = 0.0;      // pixels
};

// The view of the whole show across width pixels.
TimelineView TimelineWholeShow(double show_ms, double width);

// The music time under window column x (0 at the left edge), within the show.
double TimelineTimeAt(const TimelineView& view, double x);
// The column of a music time; outside 0..width for times out of view.
double TimelineXAt(const TimelineView& view, double ms);

// Zooms by factor (below 1: closer) keeping the time under column x there;
// the span stays between TIMELINE_MIN_SPAN_MS and the whole show.
void TimelineZoom(TimelineView* view, double x, double factor);
// Moves the view with a pointer dragged dx pixels: the music under the
// pointer follows it. It stays within the show.
void TimelinePan(TimelineView* view, double dx);
// A new width (the window resized) or show length: the same start and span.
void TimelineResize(TimelineView* view, double show_ms, double width);

// The strip's height in pixels, and whether a window row (counted from the
// top, as the toolkit's mouse reports it) lies on the strip.
float TimelineHeight();
bool TimelineHit(int window_height, int y);

// What the studio marks on the strip besides the show's own state.
struct TimelineMarks {
    bool loading = false;            // the loading phase: one block, no time yet
    double playhead_ms = 0.0;
    double ghost_ms = -1.0;          // where a drag would jump to (playing), or -1
    bool has_range = false;          // a loop range, A..B
    double range_a = 0.0, range_b = 0.0;
    bool range_looping = false;      // looping over it (drawn brighter)
    const std::vector<Bookmark>* bookmarks = nullptr;
    // Recording (red): the take being recorded, drawn as a lane of its own
    // under the takes' lanes as its events come; null when none is open.
    bool recording = false;
    const struct Take* recording_take = nullptr;
};

// The lanes: one per mapped slot, with the due times of the events that
// drive it, made from the loaded timeline and mapping table. Call after
// loading them and after every reload.
void TimelineBuildLanes();
// The lanes' labels, for tests: "0 accent", "1 flash".
std::vector<std::string> TimelineLaneLabels();
// Under the slots' lanes, one lane per take (engine/timeline/takes.h),
// named by its file, with a tick at each of its events; a muted take's
// lane is dim. The take whose label lies under window pixel (x, y) (y from
// the top, as the toolkit's mouse reports it), or -1.
int TimelineTakeLabelAt(int window_height, int x, int y);
// The take whose lane lies under window row y, or -1.
int TimelineTakeLaneAt(int window_height, int y);

// What the loudness row says in place of the envelope: that the soundtrack
// is being decoded, or why it could not be ("loudness: <path>: <why>");
// empty once the envelope is there to draw.
std::string TimelineLoudnessNote();

// Adds the strip to the overlay's batch (OverlayBegin ... OverlayFlush).
void TimelineDraw(const TimelineView& view, const TimelineMarks& marks);
