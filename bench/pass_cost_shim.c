// What each GL call of a frame costs the software renderer, for
// bench/pass_cost.sh.
//
// Loaded with LD_PRELOAD into bench_scene_frames, it wraps the calls that
// give the renderer work (glClear, glEnd, glDrawArrays, glDrawElements,
// glCopyTexSubImage2D) and the buffer swap. Around each one it waits for the
// renderer (glFinish) so the call's work is done inside the measurement, and
// it adds up the CPU time of all of the process's threads (the renderer's
// rasterising threads included) and the wall-clock time the call took. The
// calls are numbered in their order within the frame; the table gives per
// scene and call the median over the frames, with the framebuffer bound and
// whether blending was on. The waits change the renderer's pipelining, so
// the sum of the calls is an upper bound for a frame, not its time.
//
// Environment (set by pass_cost.sh): SFR_SCENE (hex value of the symbol
// current_scene), SFR_OUT (file for the table).
#define _GNU_SOURCE
#include <GL/gl.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "shim.h"

enum { SCENES = 8, CALLS = 32, FRAMES = 1024 };

// One call of a frame, told apart by what it is, where it draws and how many
// such calls came before it in the same frame (calls that happen in some
// frames only do not shift the others).
typedef struct {
    const char* kind;
    GLint framebuffer;
    int nth;
    GLboolean blend;
    int frames;
    float cpu_ms[FRAMES];
    float wall_ms[FRAMES];
} CallCost;

static const int* scene_at;
static CallCost costs[SCENES][CALLS];
static int used[SCENES];
static struct {
    const char* kind;
    GLint framebuffer;
} this_frame[CALLS];
static int call_index;  // calls so far in this frame
static int depth;  // calls made from inside a measured call are not measured again

static void* Real(const char* name)
{
    return dlsym(RTLD_NEXT, name);
}

static void Finish(void)
{
    static void (*finish)(void);
    if (!finish) finish = (void (*)(void))Real("glFinish");
    finish();
}

__attribute__((constructor)) static void Init(void)
{
    scene_at = (const int*)ShimGlobal("SFR_SCENE");
}

typedef struct {
    double cpu, wall;
} Mark;

static Mark Begin(void)
{
    Finish();  // the work queued before belongs to the calls before
    Mark m = {ShimSeconds(CLOCK_PROCESS_CPUTIME_ID), ShimSeconds(CLOCK_MONOTONIC)};
    return m;
}

static void End(Mark m, const char* kind, int finish)
{
    if (finish) Finish();
    double cpu = ShimSeconds(CLOCK_PROCESS_CPUTIME_ID) - m.cpu, wall = ShimSeconds(CLOCK_MONOTONIC) - m.wall;
    int scene = scene_at ? *scene_at : 0;
    GLint framebuffer = 0;
    glGetIntegerv(0x8CA6 /* GL_FRAMEBUFFER_BINDING */, &framebuffer);
    int nth = 0;
    for (int k = 0; k < call_index; k++)
        nth += this_frame[k].kind == kind && this_frame[k].framebuffer == framebuffer;
    if (call_index < CALLS) {
        this_frame[call_index].kind = kind;
        this_frame[call_index].framebuffer = framebuffer;
        call_index++;
    }
    if (scene < 1 || scene >= SCENES) return;
    CallCost* c = NULL;
    for (int k = 0; k < used[scene] && !c; k++) {
        CallCost* e = &costs[scene][k];
        if (e->kind == kind && e->framebuffer == framebuffer && e->nth == nth) c = e;
    }
    if (!c) {
        if (used[scene] == CALLS) return;
        c = &costs[scene][used[scene]++];
        c->kind = kind;
        c->framebuffer = framebuffer;
        c->nth = nth;
    }
    c->blend = glIsEnabled(GL_BLEND);
    if (c->frames == FRAMES) return;
    c->cpu_ms[c->frames] = (float)(cpu * 1000.0);
    c->wall_ms[c->frames] = (float)(wall * 1000.0);
    c->frames++;
}

#define MEASURED(kind, finish, call) \
    do {                             \
        if (depth) {                 \
            call;                    \
            return;                  \
        }                            \
        depth++;                     \
        Mark m = Begin();            \
        call;                        \
        End(m, kind, finish);        \
        depth--;                     \
    } while (0)

void glClear(GLbitfield mask)
{
    static void (*real)(GLbitfield);
    if (!real) real = (void (*)(GLbitfield))Real("glClear");
    const char* kind = (mask & GL_DEPTH_BUFFER_BIT) ? "clear colour+depth" : "clear colour";
    MEASURED(kind, 1, real(mask));
}

void glEnd(void)
{
    static void (*real)(void);
    if (!real) real = (void (*)(void))Real("glEnd");
    MEASURED("draw (glBegin/glEnd)", 1, real());
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static void (*real)(GLenum, GLint, GLsizei);
    if (!real) real = (void (*)(GLenum, GLint, GLsizei))Real("glDrawArrays");
    MEASURED("draw (arrays)", 1, real(mode, first, count));
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static void (*real)(GLenum, GLsizei, GLenum, const void*);
    if (!real) real = (void (*)(GLenum, GLsizei, GLenum, const void*))Real("glDrawElements");
    MEASURED("draw (elements)", 1, real(mode, count, type, indices));
}

void glCopyTexSubImage2D(GLenum target, GLint level, GLint xo, GLint yo, GLint x, GLint y, GLsizei w, GLsizei h)
{
    static void (*real)(GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei);
    if (!real) real = (void (*)(GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei))Real("glCopyTexSubImage2D");
    MEASURED("copy to texture", 1, real(target, level, xo, yo, x, y, w, h));
}

void glutSwapBuffers(void)
{
    static void (*real)(void);
    if (!real) real = (void (*)(void))Real("glutSwapBuffers");
    // The swap itself: the picture is complete before it starts, and the
    // copy to the X server is done when it returns.
    MEASURED("swap", 0, real());
    call_index = 0;
}

__attribute__((destructor)) static void WriteTable(void)
{
    const char* path = getenv("SFR_OUT");
    FILE* out = path ? fopen(path, "w") : stderr;
    if (!out) return;
    fprintf(out, "scene  call  framebuffer  blend  frames  cpu_ms  wall_ms  what (nth in the frame)\n");
    for (int s = 1; s < SCENES; s++) {
        double total = 0.0;  // of the calls in every frame
        for (int i = 0; i < CALLS; i++) {
            CallCost* c = &costs[s][i];
            if (c->frames == 0) continue;
            double cpu = ShimMedian(c->cpu_ms, c->frames);
            if (c->frames * 10 >= costs[s][0].frames * 9) total += cpu;
            fprintf(out, "%-5d  %4d  %11d  %5d  %6d  %6.2f  %7.2f  %s (%d)\n", s, i, c->framebuffer, c->blend,
                    c->frames, cpu, ShimMedian(c->wall_ms, c->frames), c->kind, c->nth);
        }
        if (total > 0) fprintf(out, "%-5d   sum of the medians: %.2f ms CPU\n", s, total);
    }
    if (out != stderr) fclose(out);
}
