/*
 * Changes takes' events in memory from the mouse and the keys, and writes them to their files
 * later. A press, drag and release select events or move them; the keys delete, quantize, undo and
 * redo. An edit goes through Edit, which takes a snapshot first, and an undo or redo through
 * Restore; both end in Edited, which marks the take unsaved, restarts the quiet time and brings
 * the show and the strip up to date. StudioSaveEditedTakes then writes the marked takes. Between
 * calls a take is held by name or index and looked up again, not by pointer.
 */
#include "studio/take_edit.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "engine/show/jump.h"
#include "engine/show/playlist.h"
#include "engine/state/frame.h"
#include "engine/timeline/takes.h"
#include "studio/session.h"

// --- the edits on one take ----------------------------------------------------

static void Sort(Take* take)
{
    // Stable, so events that share a tick keep their order through a move or a quantize.
    std::stable_sort(take->events.begin(), take->events.end(),
                     [](const TakeEvent& a, const TakeEvent& b) { return a.tick < b.tick; });
}

void TakeSelectNone(Take* take)
{
    for (TakeEvent& e : take->events) e.selected = false;
}

bool TakeSelectNear(Take* take, long tick, long tolerance)
{
    TakeSelectNone(take);
    TakeEvent* best = nullptr;
    // One past the tolerance, so the strict comparison below still accepts an event exactly that
    // far away. On a tie the first stored wins: with tick 100 and tolerance 3, events at 97 and
    // 103 are both 3 away, and 97 is taken.
    long distance = tolerance + 1;
    for (TakeEvent& e : take->events) {
        long d = std::labs((long)e.tick - tick);
        if (d < distance) {
            distance = d;
            best = &e;
        }
    }
    if (!best) return false;
    best->selected = true;
    return true;
}

void TakeSelectRange(Take* take, long a, long b)
{
    // A range dragged leftwards arrives with its ends reversed.
    if (a > b) std::swap(a, b);
    for (TakeEvent& e : take->events) e.selected = e.tick >= a && e.tick <= b;
}

size_t TakeSelectedCount(const Take& take)
{
    size_t n = 0;
    for (const TakeEvent& e : take.events) n += e.selected ? 1 : 0;
    return n;
}

void TakeMoveSelection(Take* take, long delta)
{
    // Each event is held at tick 0 on its own, so a move past the start closes gaps: by -50,
    // events at 20 and 80 land on 0 and 30.
    for (TakeEvent& e : take->events)
        if (e.selected) e.tick = std::max<int64_t>(0, e.tick + delta);
    Sort(take);
}

void TakeDeleteSelection(Take* take)
{
    // Removal keeps the order of the remaining events, so no sort is needed.
    take->events.erase(std::remove_if(take->events.begin(), take->events.end(),
                                      [](const TakeEvent& e) { return e.selected; }),
                       take->events.end());
}

void TakeQuantizeSelection(Take* take, long grid)
{
    // A grid of zero would divide by zero below.
    if (grid <= 0) return;
    // Halves round up: on a grid of 96, tick 143 goes to 96 and tick 144 (1.5 steps) to 192.
    for (TakeEvent& e : take->events)
        if (e.selected) e.tick = (int64_t)std::llround((double)e.tick / (double)grid) * grid;
    Sort(take);
}

// --- undo and saving ----------------------------------------------------------------

// A take's events as they were before an edit.
struct Snapshot {
    std::string name;
    // The selection flags are copied with the events, so undoing an edit also brings back what was
    // selected.
    std::vector<TakeEvent> events;
};

static std::vector<Snapshot> undo_stack, redo_stack;
static std::set<std::string> unsaved;
// One time for all takes: an edit of any of them delays the saving of every unsaved one.
static double last_edit_ms = 0.0;
static const double QUIET_MS = 100.0;

static Take* Named(const std::string& name)
{
    for (Take& take : takes)
        if (take.name == name) return &take;
    return nullptr;
}

// After any change to a take: drawn again, and played from the next logic
// step on (the show's state at the present time as the takes now have it).
static void Changed()
{
    // The strip's kept picture is keyed on this counter; without a new value the old ticks would
    // stay on screen.
    takes_version++;
    SeekShowState(millis);
    StudioRedrawPaused();
    glutPostRedisplay();
}

static void Edited(const std::string& name, const char* what)
{
    unsaved.insert(name);
    last_edit_ms = NowMs();
    printf("studio: %s: %s\n", name.c_str(), what);
    Changed();
}

// Runs an edit of the take, undoably: nothing happens when nothing is
// selected.
template <typename Op>
static void Edit(Take* take, const char* what, Op edit)
{
    if (TakeSelectedCount(*take) == 0) return;
    // Copied before the edit runs. The redo stack is emptied because its snapshots follow from the
    // state this edit replaces.
    undo_stack.push_back({take->name, take->events});
    redo_stack.clear();
    edit(take);
    Edited(take->name, what);
}

static void Restore(std::vector<Snapshot>* from, std::vector<Snapshot>* to, const char* what)
{
    // Snapshots of takes that no longer exist are dropped until one applies, so one key press
    // still undoes one edit.
    while (!from->empty()) {
        Snapshot s = from->back();
        from->pop_back();
        Take* take = Named(s.name);
        if (!take) continue;   // the take's file is gone
        to->push_back({take->name, take->events});
        take->events = s.events;
        // Edited and not Edit, which would clear the redo stack. The restored events are marked
        // unsaved too, so an undo also reaches the file.
        Edited(take->name, what);
        return;
    }
}

void StudioSaveEditedTakes(bool now)
{
    // With edits at 0 and 60 ms, a call at 120 ms still waits and one at 160 ms saves.
    if (unsaved.empty() || (!now && NowMs() - last_edit_ms < QUIET_MS)) return;
    for (const std::string& name : unsaved) {
        Take* take = Named(name);
        if (!take) continue;
        std::string path = std::string(TAKES_FOLDER) + "/" + name + ".mid", error;
        if (WriteTake(*take, path, &error))
            printf("studio: saved %s: %zu events\n", path.c_str(), take->events.size());
        else
            printf("studio: the edit is not saved: %s\n", error.c_str());
    }
    unsaved.clear();
}

// Two events are the same when everything but the selection is.
static bool Same(const TakeEvent& a, const std::string& a_track, const TakeEvent& b, const std::string& b_track)
{
    // Tracks are compared by name because an event's track is only an index into its own take's
    // tracks.
    return a.tick == b.tick && a_track == b_track && a.size == b.size &&
           std::equal(a.bytes, a.bytes + 3, b.bytes) && a.slot == b.slot && a.value == b.value && a.type == b.type;
}

void StudioKeepSelection(const std::vector<Take>& before)
{
    for (const Take& old : before) {
        Take* take = Named(old.name);
        if (!take) continue;
        for (const TakeEvent& e : old.events) {
            if (!e.selected) continue;
            for (TakeEvent& n : take->events)
                if (!n.selected && Same(e, old.tracks[e.track].name, n, take->tracks[n.track].name)) {
                    // Selecting the match also takes it out of the search, so two identical
                    // selected events claim two different ones.
                    n.selected = true;
                    break;
                }
        }
    }
}

// --- the mouse and the keys ---------------------------------------------------------

// The pixels a click may miss an event by.
static const double CLICK_PIXELS = 4.0;

enum TakeDrag { TAKE_DRAG_NONE, TAKE_DRAG_MOVE, TAKE_DRAG_RANGE };
static TakeDrag take_drag = TAKE_DRAG_NONE;
static int drag_take = -1;
static int drag_from_x = 0;

static long TickAt(int x)
{
    return (long)TakeTickAt(TimelineTimeAt(session.view, x));
}

int StudioTakeLaneAt(int x, int y)
{
    (void)x;
    return TimelineTakeLaneAt(g_WindowHeight, y);
}

bool StudioTakeDragging()
{
    return take_drag != TAKE_DRAG_NONE;
}

void StudioTakePress(int index, int x, bool shift)
{
    if (index < 0 || index >= (int)takes.size()) return;
    Take* take = &takes[(size_t)index];
    // The keys act on the first take that has a selection, so one left in another take could catch
    // them instead.
    for (Take& other : takes)
        if (&other != take) TakeSelectNone(&other);
    drag_take = index;
    drag_from_x = x;
    if (shift) {
        take_drag = TAKE_DRAG_RANGE;
        return;
    }
    // The click margin in ticks, rounded up: with 12000 ms over 1000 pixels, 4 pixels are 48 ms,
    // or 39.6 ticks, giving 40.
    long tolerance = (long)std::ceil(CLICK_PIXELS * session.view.span_ms / session.view.width / 1.212);
    // A press on a selected event drags the whole selection; on another
    // event, selects it alone (and drags it); on nothing, selects nothing.
    long tick = TickAt(x);
    bool on_selected = false;
    for (const TakeEvent& e : take->events)
        on_selected = on_selected || (e.selected && std::labs((long)e.tick - tick) <= tolerance);
    // TakeSelectNear replaces the selection, so it runs only when the press missed every selected
    // event. If it finds nothing either, no drag begins.
    if (on_selected || TakeSelectNear(take, tick, tolerance)) take_drag = TAKE_DRAG_MOVE;
    takes_version++;
    glutPostRedisplay();
}

// Nothing moves until the release, which makes a whole drag a single undo step.
void StudioTakeDrag(int x)
{
    (void)x;
    glutPostRedisplay();
}

void StudioTakeRelease(int x)
{
    TakeDrag was = take_drag;
    // Reset before the checks below, so the drag ends even if the take has gone.
    take_drag = TAKE_DRAG_NONE;
    if (drag_take < 0 || drag_take >= (int)takes.size()) return;
    Take* take = &takes[(size_t)drag_take];
    if (was == TAKE_DRAG_RANGE) {
        TakeSelectRange(take, TickAt(drag_from_x), TickAt(x));
        printf("studio: %s: %zu events selected\n", take->name.c_str(), TakeSelectedCount(*take));
        takes_version++;
        glutPostRedisplay();
        return;
    }
    // A plain click gives 0 and leaves no undo step and nothing to save.
    long delta = TickAt(x) - TickAt(drag_from_x);
    if (was == TAKE_DRAG_MOVE && delta != 0)
        Edit(take, "moved", [delta](Take* t) { TakeMoveSelection(t, delta); });
}

// The take whose events are selected, or null.
static Take* SelectedTake()
{
    for (Take& take : takes)
        if (TakeSelectedCount(take) > 0) return &take;
    return nullptr;
}

bool StudioTakeKey(unsigned char key)
{
    // An edit key counts as handled even when nothing is selected or there is nothing to undo.
    switch (key) {
    case DELETE_KEY:
    case 8:   // Backspace, as a laptop's Delete
        if (Take* take = SelectedTake()) Edit(take, "deleted", TakeDeleteSelection);
        return true;
    case QUANTIZE_KEY:
        if (Take* take = SelectedTake())
            Edit(take, "quantized to 16ths", [](Take* t) { TakeQuantizeSelection(t, QUANTIZE_TICKS); });
        return true;
    case UNDO_KEY: Restore(&undo_stack, &redo_stack, "undone"); return true;
    case REDO_KEY: Restore(&redo_stack, &undo_stack, "redone"); return true;
    default: return false;
    }
}
