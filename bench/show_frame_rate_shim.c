// Counts the frames the show draws in each scene, from outside the program.
//
// Loaded with LD_PRELOAD into an unchanged build of vornak (see
// show_frame_rate.sh), it wraps glutSwapBuffers: at every swap it reads the
// show's running scene, music clock and drawable size from the executable's
// own globals, whose addresses come from the executable's symbol table
// (nm) through the environment, offset by where the executable is loaded.
// The show itself prints nothing new and runs as always.
//
// The table, per scene: frames counted, the music time they span, frames per
// second of music, the median and longest wall-clock time between two swaps,
// and the median CPU time that all of the process's threads used between two
// swaps (the renderer's threads included). On a machine that others load,
// the CPU time still tells what a frame costs; in the show it also holds the
// main loop's idle calls, in bench_scene_frames (scene_frame_cpu.sh) it is
// the frame alone.
//
// Environment (set by show_frame_rate.sh):
//   SFR_SCENE, SFR_MILLIS, SFR_WIDTH, SFR_HEIGHT  symbol values (hex) of
//       current_scene, millis and the window's width and height (g_WindowWidth,
//       g_WindowHeight; g_Width and g_Height in builds without a render scale)
//   SFR_OUT     file that receives the table
//   SFR_END_MS  music time after which the table is written (the show's end)
//   SFR_W, SFR_H  the drawable size whose frames are counted (1280 x 720)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "shim.h"

enum { SCENES = 8, SAMPLES = 32768 };

typedef struct {
    long frames;           // swaps at the measured size while the scene ran
    long other_size;       // swaps at any other drawable size
    float first_ms, last_ms;
    double longest_gap_s;  // longest wall-clock time between two swaps
    int samples;
    float wall_ms[SAMPLES];  // per frame after the scene's first: time since the previous swap
    float cpu_ms[SAMPLES];   // and the CPU time all the process's threads used in it
} SceneCount;

static const int* scene_at;
static const float* millis_at;
static const int* width_at;
static const int* height_at;
static void (*real_swap)(void);
static SceneCount counts[SCENES];
static double last_swap_s, last_cpu_s;
static float end_ms = 320000.0f;
static int wanted_w = 1280, wanted_h = 720;
static int written;

static void WriteTable(void)
{
    if (written) return;
    written = 1;
    // Written under another name and renamed, so a reader never sees half.
    const char* path = getenv("SFR_OUT");
    char part[4096];
    if (path) snprintf(part, sizeof part, "%s.part", path);
    FILE* out = path ? fopen(part, "w") : stderr;
    if (!out) return;
    fprintf(out, "scene  frames  music_s    fps  median_ms  longest_ms  cpu_ms  other_size\n");
    for (int s = 1; s < SCENES; s++) {
        SceneCount* c = &counts[s];
        double seconds = (c->last_ms - c->first_ms) / 1000.0;
        double fps = seconds > 0 ? (c->frames - 1) / seconds : 0.0;
        fprintf(out, "%-5d  %6ld  %7.2f  %5.1f  %9.2f  %10.1f  %6.2f  %ld\n", s, c->frames, seconds, fps,
                ShimMedian(c->wall_ms, c->samples), c->longest_gap_s * 1000.0, ShimMedian(c->cpu_ms, c->samples),
                c->other_size);
    }
    if (out == stderr) return;
    fclose(out);
    rename(part, path);
}

__attribute__((constructor)) static void Init(void)
{
    scene_at = (const int*)ShimGlobal("SFR_SCENE");
    millis_at = (const float*)ShimGlobal("SFR_MILLIS");
    width_at = (const int*)ShimGlobal("SFR_WIDTH");
    height_at = (const int*)ShimGlobal("SFR_HEIGHT");
    if (getenv("SFR_END_MS")) end_ms = strtof(getenv("SFR_END_MS"), NULL);
    if (getenv("SFR_W")) wanted_w = atoi(getenv("SFR_W"));
    if (getenv("SFR_H")) wanted_h = atoi(getenv("SFR_H"));
    for (int s = 0; s < SCENES; s++) counts[s].first_ms = -1.0f;
}

__attribute__((destructor)) static void Fini(void) { WriteTable(); }

static void Count(void)
{
    double now = ShimSeconds(CLOCK_MONOTONIC), cpu = ShimSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double gap = last_swap_s > 0 ? now - last_swap_s : 0.0, cpu_used = cpu - last_cpu_s;
    last_swap_s = now;
    last_cpu_s = cpu;
    int scene = *scene_at;
    float ms = *millis_at;
    if (scene < 1 || scene >= SCENES || ms >= end_ms) {
        if (ms >= end_ms) WriteTable();
        return;
    }
    SceneCount* c = &counts[scene];
    if (*width_at != wanted_w || *height_at != wanted_h) {
        c->other_size++;
        return;
    }
    c->last_ms = ms;
    c->frames++;
    if (c->first_ms < 0) {
        c->first_ms = ms;
        return;  // the step from the previous scene is not this scene's
    }
    if (gap > c->longest_gap_s) c->longest_gap_s = gap;
    if (c->samples == SAMPLES) return;
    c->wall_ms[c->samples] = (float)(gap * 1000.0);
    c->cpu_ms[c->samples] = (float)(cpu_used * 1000.0);
    c->samples++;
}

void glutSwapBuffers(void)
{
    if (!real_swap) real_swap = (void (*)(void))dlsym(RTLD_NEXT, "glutSwapBuffers");
    real_swap();
    if (scene_at && millis_at && width_at && height_at) Count();
}
