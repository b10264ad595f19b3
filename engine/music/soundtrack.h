// The soundtrack: the audio device, the stream, and the music clock that
// follows its playback position. The soundtrack is the show's only time
// base: nothing else advances millis.
#pragma once

#include <cstdint>

#include "audio/audio.h"

extern DWORD music_channel;  // the soundtrack stream, set once by InitAudio
extern int music_started;    // -1 until playback has started, then 1
// The device InitAudio opens: -1, the output device (the system's default,
// or the one named with AudioSetDeviceName); 0, none (--no-audio): the
// soundtrack plays silently on the steady clock.
extern int music_device;

// Opens the default audio device at 44100 Hz and the soundtrack stream
// (pre-scanned, so its length is exact), and logs both. On a device failure
// it reports through BassError (exit status 0); when no stream can be made
// from the name it writes "InitAudio() error! could not load file." without a
// line end and exits with status 1, leaving the device open.
void InitAudio(const char* pFilename);

// Writes "BASS error(<code>): <text>" and a line on what to do instead
// (choose another device, or play without sound), releases the device and
// exits with status 1.
void BassError(const char* text);

// The first part of every show-phase logic step. On the first call it starts
// playback and then asks once for byte position 57000000 (past the end of a
// soundtrack shorter than 323.13 s, so the request is refused and playback
// starts at 0). Every call sets millis from the playback position. If the
// sound device has gone (unplugged), it says so once and the clock goes on
// without sound from where the music was heard.
void MusicStep();

// The music time at the end of the soundtrack, in milliseconds as the clock
// reads it there: where millis stops when the music has played out.
float SoundtrackEndMillis();

// Moving the music clock (for starting at another moment and for the
// studio's jumps). Music time ms is the sample frame nearest to ms
// milliseconds (the next one where the nearest reads as earlier than ms, so
// a jump to a scene's start lands in that scene), or the end of the
// soundtrack if ms lies past it.

// Moves the stream to music time ms without touching millis: a stream that
// has not started yet starts from there on the first music step (whose
// request for byte 57000000 is refused as always), a playing one goes on
// from there, a paused one stays paused there.
void CueMusic(float ms);
// The sample frame CueMusic(ms) moves the stream to.
int64_t MusicSampleAt(float ms);
// What the music clock reads with the stream at sample frame `sample`.
float MusicClockAtSample(int64_t sample);
// CueMusic, then millis from the new position, as a music step reads it.
void SeekMusic(float ms);
// The same to a sample frame (at most the soundtrack's end); returns the
// sample frame set, and millis is the clock there.
int64_t SeekMusicSample(int64_t sample);
// Stops the soundtrack where it is heard and sets millis there; the clock
// stands still until ResumeMusic. Before playback has started, the first
// music step starts it paused (unless ResumeMusic came in between).
void PauseMusic();
// Plays on from where PauseMusic stopped.
void ResumeMusic();
