/*
 * Fixes two glibc malloc thresholds, process-wide.
 */
#include "engine/show/heap.h"

#include <malloc.h>

void KeepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // Freeing trims the heap's top only beyond 256 MiB.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
}
