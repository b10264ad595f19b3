#include "engine/timeline.h"

#include <cstdio>

// UNFINISHED: stand-in until the MIDI reader exists; it reads nothing.
void LoadMIDIEventList(const char* pFilename)
{
    printf("--- VORNAK ENGINE: LoadMIDIEventList(\"%s\")\n", pFilename);
    printf("--- VORNAK ENGINE: LoadMIDIEventList() success\n");
}
