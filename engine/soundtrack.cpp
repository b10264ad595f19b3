#include "engine/soundtrack.h"

#include <cstdio>

uint32_t music_channel = 0;
int music_started = -1;

// UNFINISHED: stand-in until the audio layer exists. It opens nothing.
void InitAudio(const char* pFilename)
{
    (void)pFilename;
    printf("--- VORNAK-ENGINE: InitAudio()\n");
}

// UNFINISHED: stand-in; see InitAudio.
void BassError(const char* text)
{
    (void)text;
}

// UNFINISHED: stand-in; the clock stays at 0.
void MusicStep()
{
}
