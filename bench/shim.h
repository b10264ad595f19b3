// What the preload libraries of the bench scripts share (show_frame_rate_shim.c,
// pass_cost_shim.c): reading the program's own globals, clocks and medians.
// Included by one source file each, so the functions are static.
#pragma once

#include <link.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>

static int ShimFirstObjectBase(struct dl_phdr_info* info, size_t size, void* data)
{
    (void)size;
    *(uintptr_t*)data = info->dlpi_addr;  // the first object is the executable
    return 1;
}

// The address of one of the executable's globals, from the environment
// variable `name` holding its symbol value (hex, from nm) offset by where the
// executable is loaded; NULL when the variable is not set.
static const void* ShimGlobal(const char* name)
{
    const char* value = getenv(name);
    if (!value || !*value) return NULL;
    uintptr_t base = 0;
    dl_iterate_phdr(ShimFirstObjectBase, &base);
    return (const void*)(base + strtoull(value, NULL, 16));
}

static double ShimSeconds(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static int ShimCompareFloats(const void* a, const void* b)
{
    float x = *(const float*)a, y = *(const float*)b;
    return (x > y) - (x < y);
}

// Sorts the values in place; 0 for none.
static double ShimMedian(float* values, int n)
{
    if (n == 0) return 0.0;
    qsort(values, n, sizeof *values, ShimCompareFloats);
    return values[n / 2];
}
