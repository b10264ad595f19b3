// The progress bar on standard error: frames done of total, frames per
// second and time left. On a terminal it is redrawn in place a few times a
// second; otherwise (a log file, a pipe) a line is written every 10 percent.
#pragma once

struct Progress {
    long total = 0;
    double start = 0.0;        // wall-clock seconds
    double last_draw = -1.0;
    int last_tenth = 0;
    bool terminal = false;
};

void ProgressBegin(Progress* progress, long total);
// done frames of total are finished.
void ProgressUpdate(Progress* progress, long done);
// Draws the final state and ends the line.
void ProgressEnd(Progress* progress, long done);
// Wall-clock seconds since an arbitrary origin.
double WallSeconds();
