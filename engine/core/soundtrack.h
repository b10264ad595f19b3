// The soundtrack: the audio device, the stream, and the music clock that
// follows its playback position. The soundtrack is the show's only time
// base: nothing else advances millis.
#pragma once

#include "audio/audio.h"

extern DWORD music_channel;  // the soundtrack stream, set once by InitAudio
extern int music_started;    // -1 until playback has started, then 1

// Opens the default audio device at 44100 Hz and the soundtrack stream
// (pre-scanned, so its length is exact), and logs both. On a device failure
// it reports through BassError (exit status 0); when no stream can be made
// from the name it writes "InitAudio() error! could not load file." without a
// line end and exits with status 1, leaving the device open.
void InitAudio(const char* pFilename);

// Writes "BASS error(<code>): <text>", releases the device and exits with
// status 0.
void BassError(const char* text);

// The first part of every show-phase logic step. On the first call it starts
// playback and then asks once for byte position 57000000 (past the end of a
// soundtrack shorter than 323.13 s, so the request is refused and playback
// starts at 0). Every call sets millis from the playback position.
void MusicStep();
