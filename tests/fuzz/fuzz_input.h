// The fuzzers' input file: the reader and the mapping parser open files by
// name, so every input is written to one file first.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

static char fuzz_input_path[64];

static void RemoveFuzzInput()
{
    unlink(fuzz_input_path);
}

// Picks the file (in memory where possible: rewriting a file on disk for
// every input costs far more than the code under test), removes it at exit,
// and sends standard output, which the code under test logs to, to
// /dev/null; the fuzzer's own report goes to standard error.
inline void InitFuzzInput(const char* name)
{
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    snprintf(fuzz_input_path, sizeof fuzz_input_path, "%s/vornak-fuzz-%s-%d", dir, name, int(getpid()));
    atexit(RemoveFuzzInput);
    if (!freopen("/dev/null", "w", stdout)) abort();
}

// Writes one input into the file and returns its path.
inline const char* WriteFuzzInput(const uint8_t* data, size_t size)
{
    FILE* f = fopen(fuzz_input_path, "wb");
    if (!f) abort();
    fwrite(data, 1, size, f);
    fclose(f);
    return fuzz_input_path;
}
