#include "engine/console/typing.h"

#include <climits>

#include "engine/console/console.h"
#include "engine/state/clock.h"

int keyindex = 0;
int keyindex2 = 0;

// Music time at which the first recording's time 0 falls.
static const float FIRST_RECORDING_START_MS = 15750.0f;

static const int FIRST_COUNT = sizeof(keyrec) / sizeof(keyrec[0]);
static const int SECOND_COUNT = sizeof(keyrec2) / sizeof(keyrec2[0]);

void on_key_press(unsigned char key)
{
    const char* action = nullptr;
    switch (key) {
    case 1: action = "home"; break;
    case 4: action = "delete"; break;
    case 5: action = "end"; break;
    case 8: action = "backspace"; break;
    case 9: action = "complete"; break;
    case 11: action = "kill"; break;
    case 12: action = "clear"; break;
    case 13: action = "enter"; break;
    case 25: action = "yank"; break;
    case 27: action = "escape"; break;
    case 127: action = "backspace"; break;
    default:
        if (key >= 32) console_process(console, "type", key);
        return;  // the other control bytes (line feed among them) do nothing
    }
    console_process(console, action, 0);
}

// Milliseconds from `start` to the music clock, truncated toward zero; -1
// while the clock is before it (or not a number), so nothing is due.
static int ElapsedMs(float start)
{
    float elapsed = millis - start;
    if (!(elapsed > -1.0f)) return -1;
    if (elapsed >= (float)INT_MAX) return INT_MAX;
    return (int)elapsed;
}

// Types the next key of a recording if it is due; at most one per call.
static void ReplayStep(const unsigned char* keys, const int* times, int count, int* index, int elapsed)
{
    if (elapsed < 0) return;
    if (*index >= count) return;
    if (times[*index] > elapsed) return;
    on_key_press(keys[*index]);
    *index += 1;
}

void ConsoleLogicLoader(float dt)
{
    (void)dt;
}

void ConsoleLogic(float dt)
{
    (void)dt;
    ReplayStep(keyrec, keymillis, FIRST_COUNT, &keyindex, ElapsedMs(FIRST_RECORDING_START_MS));
}

void ConsoleLogic2(float dt)
{
    (void)dt;
    ReplayStep(keyrec2, keymillis2, SECOND_COUNT, &keyindex2, ElapsedMs(scene_start_millis));
}

void ResetTyping()
{
    keyindex = 0;
    keyindex2 = 0;
    console_clear(console);
}
