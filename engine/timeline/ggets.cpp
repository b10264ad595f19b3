/*
 * Collects a line character by character in a heap buffer that doubles when full.
 */
#include "engine/timeline/ggets.h"

#include <cstdlib>

int fggets(char** ln, FILE* f)
{
    *ln = nullptr;
    size_t cap = 112;
    char* buf = static_cast<char*>(malloc(cap));
    if (!buf) return 1;
    size_t len = 0;
    int c;
    while ((c = getc(f)) != EOF && c != '\n') {
        // One byte stays free for the terminator: at 112 bytes, the 112th character makes it grow
        // to 224.
        if (len + 1 == cap) {
            char* grown = static_cast<char*>(realloc(buf, cap * 2));
            if (!grown) {
                // Keep what was read: the caller decides what to do with it.
                buf[len] = 0;
                *ln = buf;
                return 1;
            }
            buf = grown;
            cap *= 2;
        }
        buf[len++] = char(c);
    }
    // An empty line ends in a line feed, not EOF, so it still returns 0.
    if (c == EOF && len == 0) {
        free(buf);
        return -1;
    }
    buf[len] = 0;
    *ln = buf;
    return 0;
}
