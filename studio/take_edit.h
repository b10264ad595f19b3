// Editing takes on the timeline strip: a click on an event in a take's lane
// selects it, Shift+drag selects the events of a stretch, a drag moves the
// selection in time, Delete removes it, Ctrl+U quantizes it to the nearest
// 16th of the song's tempo, Ctrl+Z undoes and Ctrl+Y redoes every edit. An edit is saved to the take's file once the takes
// have been quiet for 100 ms (the watcher then reads it back as any file);
// it plays from the next logic step on.
#pragma once

#include <string>
#include <vector>

struct Take;

// The song's 16th: 384 / 4 ticks.
const int QUANTIZE_TICKS = 96;
// The studio's keys for them, as the toolkit gives them with Ctrl held.
const unsigned char QUANTIZE_KEY = 21;   // Ctrl+U
const unsigned char UNDO_KEY = 26;       // Ctrl+Z
const unsigned char REDO_KEY = 25;       // Ctrl+Y
const unsigned char DELETE_KEY = 127;

// --- the edits on one take (no file, no undo) -------------------------------

// Selects the event nearest tick within `tolerance` ticks (the others not);
// false, selecting nothing, when none lies that near.
bool TakeSelectNear(Take* take, long tick, long tolerance);
// Selects the events from tick a to tick b (either order), the others not.
void TakeSelectRange(Take* take, long a, long b);
void TakeSelectNone(Take* take);
size_t TakeSelectedCount(const Take& take);
// Moves the selected events by delta ticks (none before tick 0); the events
// stay in time order.
void TakeMoveSelection(Take* take, long delta);
void TakeDeleteSelection(Take* take);
// Moves each selected event to the nearest multiple of grid ticks.
void TakeQuantizeSelection(Take* take, long grid);

// --- the studio's edits ----------------------------------------------------

// Whether window pixel (x, y) lies on a take's lane (not its name): the
// index of the take, or -1.
int StudioTakeLaneAt(int x, int y);
// The mouse on a take's lane: pressed (shift: a range), moved, released.
void StudioTakePress(int take, int x, bool shift);
void StudioTakeDrag(int x);
void StudioTakeRelease(int x);
bool StudioTakeDragging();
// The keys; true when the key was an edit's.
bool StudioTakeKey(unsigned char key);
// Once per frame: saves the edited takes once they have been quiet (now:
// at once, before the takes' files are read again).
void StudioSaveEditedTakes(bool now = false);
// After the takes are read again: the selection put back on the events
// that are still there.
void StudioKeepSelection(const std::vector<Take>& before);
