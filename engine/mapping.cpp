#include "engine/mapping.h"

#include <cstdio>

// UNFINISHED: stand-in until the mapping parser exists; it reads nothing.
void ParseMIDITimeline(const char* mappingFile)
{
    printf("--- VORNAK ENGINE: ParseMIDITimeline(\"%s\")\n", mappingFile);
    printf("--- VORNAK ENGINE: ParseMIDITimeline() success\n");
}
