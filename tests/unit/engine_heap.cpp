// The show's heap setting: blocks under a megabyte stay resident when freed
// (the software GL driver allocates and frees such blocks on every draw),
// while a freed block of a megabyte or more goes back to the system (the
// large passing buffers of the loading phase must not stay resident).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/show/heap.h"

namespace {

// Resident memory of this process, in bytes.
long Resident()
{
    long pages = 0, resident = 0;
    FILE* f = fopen("/proc/self/statm", "r");
    if (!f) return -1;
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
    fclose(f);
    return resident * 4096;
}

TEST(Heap, SmallFreedBlocksStayAndLargeOnesGoBack)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator ignores heap settings";
#endif
    KeepFreedMemory();
    const size_t MB = 1 << 20;

    // Blocks a draw might use, freed in the order they came: the top of the
    // heap is left free, and it stays resident.
    std::vector<char*> small;
    for (int i = 0; i < 64; i++) {
        small.push_back((char*)malloc(64 << 10));
        memset(small.back(), 1, 64 << 10);
    }
    long filled = Resident();
    for (int i = 63; i >= 0; i--) free(small[i]);
    EXPECT_GT(Resident(), filled - (long)MB) << "4 MB of freed small blocks handed back";

    // A large passing buffer, such as a decoded picture.
    char* large = (char*)malloc(16 * MB);
    memset(large, 1, 16 * MB);
    long with_large = Resident();
    free(large);
    EXPECT_LT(Resident(), with_large - (long)(15 * MB)) << "a freed 16 MB block stayed resident";
}

}  // namespace
