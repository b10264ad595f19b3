/*
 * Measures a run by the wall clock and reports its progress on standard error. ProgressBegin must
 * come first with a total above zero, since Draw and ProgressUpdate divide by it.
 */
#include "capture/progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

static const int BAR_WIDTH = 30;

double WallSeconds()
{
    using namespace std::chrono;
    // The steady clock never jumps when the system time is set; only differences between two
    // readings mean anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

static std::string Clock(double seconds)
{
    // Rounds to the nearest second before splitting, so 59.6 gives "1:00".
    long s = (long)(seconds + 0.5);
    char text[32];
    snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

void ProgressBegin(Progress* p, long total)
{
    p->total = total;
    p->start = WallSeconds();
    p->terminal = isatty(STDERR_FILENO);
}

static void Draw(Progress* p, long done, double now, bool last)
{
    double elapsed = now - p->start;
    double fps = elapsed > 0.0 ? (double)done / elapsed : 0.0;
    // Assumes the average speed so far: 300 of 900 frames in 10 s is 30 fps, which leaves 20 s.
    double left = fps > 0.0 ? (double)(p->total - done) / fps : 0.0;
    std::string timing = last ? Clock(elapsed) + " in all" : Clock(left) + " left";
    if (p->terminal) {
        // done must not exceed total, or the count of dots below would turn negative.
        int filled = (int)((long long)BAR_WIDTH * done / p->total);
        std::string bar = std::string((size_t)filled, '#') + std::string((size_t)(BAR_WIDTH - filled), '.');
        fprintf(stderr, "\r[%s] %ld/%ld frames  %.1f fps  %s ", bar.c_str(), done, p->total, fps, timing.c_str());
        if (last) fputc('\n', stderr);
    } else {
        fprintf(stderr, "%ld/%ld frames (%ld%%)  %.1f fps  %s\n", done, p->total, done * 100 / p->total, fps,
                timing.c_str());
    }
    fflush(stderr);
}

void ProgressUpdate(Progress* p, long done)
{
    double now = WallSeconds();
    if (p->terminal) {
        if (now - p->last_draw < 0.25) return;
        p->last_draw = now;
        Draw(p, done, now, false);
        return;
    }
    int tenth = (int)(done * 10 / p->total);
    if (tenth == p->last_tenth) return;
    p->last_tenth = tenth;
    // The line for 100 percent is left to ProgressEnd, so it is not written twice.
    if (done < p->total) Draw(p, done, now, false);
}

void ProgressEnd(Progress* p, long done)
{
    Draw(p, done, WallSeconds(), true);
}
