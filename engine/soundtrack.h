// The soundtrack: the audio device, the stream, and the music clock that
// follows its playback position.
#pragma once

#include <cstdint>

extern uint32_t music_channel;  // the soundtrack stream
extern int music_started;       // -1 until playback has started, then 1

// Opens the audio device and the soundtrack stream, or ends the process.
void InitAudio(const char* pFilename);
// Reports an audio error, releases the device and ends the process (status 0).
void BassError(const char* text);
// The first step of every show-phase logic step: starts playback once, then
// sets millis from the playback position.
void MusicStep();
