// CPU time readers shared by the benchmarks, in seconds.
#pragma once

#include <sys/resource.h>
#include <time.h>

// CPU time of the whole process so far (user + system, every thread).
inline double ProcessCPU()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// CPU time of the calling thread so far.
inline double ThreadCPU()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}
