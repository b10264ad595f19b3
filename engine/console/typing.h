// Recorded typing: two recordings of key presses replayed into the console
// while their scene runs, so the text appears as if somebody were typing it,
// with pauses, typos corrected by backspace and lines ended by enter.
//
// Each recording is a pair of parallel arrays: the key byte and the time of
// the key in milliseconds from the recording's start (never decreasing). The
// data lives in recordings.cpp, written by make_recordings.py beside it.
//
// Replay runs in the logic step, at most one key per call: a key is typed at
// the first call at which its time has passed and every earlier key is done,
// so keys sharing a time, or a backlog after a stall, come one call apart in
// recorded order. The positions only advance: each recording plays at most
// once per run, and keys still due when its scene ends are never typed.
#pragma once

extern const unsigned char keyrec[418];  // first recording: key bytes
extern const int keymillis[418];         // ... and their times, 0 ... 95256 ms
extern const unsigned char keyrec2[209]; // second recording: key bytes
extern const int keymillis2[209];        // ... and their times, 0 ... 35315 ms

extern int keyindex;   // next key of the first recording, from 0
extern int keyindex2;  // next key of the second recording, from 0

// Turns one recorded byte into an editing action on the global console:
//   1 home, 4 delete, 5 end, 8 and 127 backspace, 9 complete, 11 kill,
//   12 clear, 13 enter, 25 yank, 27 escape (no such action: nothing happens),
//   32-126 and 128-255 type (the byte is the character), anything else none.
void on_key_press(unsigned char key);

// Scene logic callbacks (the argument is ignored).
void ConsoleLogicLoader(float dt);  // scene 0, the loader: does nothing
void ConsoleLogic(float dt);        // scene 1: the first recording, time 0 at 15750 ms of music
void ConsoleLogic2(float dt);       // scene 3: the second recording, time 0 at the scene's start

// Puts both recordings back to their first key and empties the console
// (console_clear): the console and the replay as a run begins them.
void ResetTyping();
