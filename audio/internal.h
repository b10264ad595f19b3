// The audio layer's private records: the open device and its streams. Shared
// by the layer's sources only.
#pragma once

#include <SDL2/SDL.h>
#include <mpg123.h>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/clock.h"

constexpr QWORD ALL_BITS = ~(QWORD)0;
constexpr int FRAME_BYTES = 4;  // 16-bit stereo

struct AudioStream {
    DWORD handle = 0;
    mpg123_handle* decoder = nullptr;
    QWORD length = ALL_BITS;     // decoded bytes; all bits set when unknown
    QWORD file_size = 0;
    bool decode_only = false;    // BASS_STREAM_DECODE: read by the caller, never mixed
    // The rest is shared with the device thread: touch it with the device locked.
    QWORD decoded = 0;           // where decoding continues: the end of what the device has taken
    bool playing = false;
    bool exhausted = false;      // the decoder has nothing more
    playback_clock clock;
    QWORD virtual_start = 0;     // the virtual clock when playback started or moved
    // A grain (AudioPlayGrain): playback stops by itself at grain_end, and
    // the sound fades in from grain_start and out towards grain_end.
    QWORD grain_start = 0;
    QWORD grain_end = ALL_BITS;
};

struct AudioDevice {
    SDL_AudioDeviceID id = 0;    // 0 for the silent device (device 0, or one that was lost)
    DWORD freq = 44100;
    // True on SDL's dummy driver: sound is taken from the streams at the
    // steady clock's pace instead of the driver's.
    bool steady_pace = false;
    double owed_frames = 0.0;
    double last_callback = 0.0;
    // Virtual time (AudioUseVirtualClock): the device mixes nothing, and
    // playing streams advance with virtual_frames.
    bool virtual_clock = false;
    QWORD virtual_frames = 0;
    // The silent device: no sound card, and virtual time that follows the
    // steady clock, virtual_frames being the sample frames since steady_since.
    bool steady_virtual = false;
    double steady_since = 0.0;
    std::vector<AudioStream*> streams;
    std::vector<int32_t> mix;
    std::vector<int16_t> scratch;
};

// The open device, or null.
extern AudioDevice* audio_device;

// Seconds of the steady clock.
double AudioNow();

// Locks the device against its thread, around every call that touches a
// stream; on the silent device (no thread) it brings the virtual clock to
// the present instead.
void AudioLock();
void AudioUnlock();

// Sets this thread's error code; returns 0 so failures read `return AudioFail(...)`.
int AudioFail(int code);
inline void AudioOk() { AudioFail(BASS_OK); }

// The stream with this handle, or null with BASS_ERROR_INIT / BASS_ERROR_HANDLE set.
AudioStream* AudioFindStream(DWORD handle);

// Decodes up to bytes of sound into out; returns how many bytes came. Sets
// stream->exhausted when the decoder has no more. Device locked.
size_t AudioStreamDecode(AudioStream* stream, uint8_t* out, size_t bytes);

// Moves the decoder to pos bytes and restarts the stream's clocks there.
// False if the decoder cannot seek. Device locked.
bool AudioStreamSeek(AudioStream* stream, QWORD pos, double now);

// A playing stream's position on the virtual clock. Device locked.
QWORD AudioVirtualPosition(const AudioStream* stream);

// Closes a stream's decoder and frees it (already removed from the device).
void AudioStreamDelete(AudioStream* stream);

// Device thread: the device takes `take` frames of the stream, to be heard
// from time heard_from on; the first `frames` of them are added into mix.
// Device locked.
void AudioStreamMix(AudioDevice* device, AudioStream* stream, int32_t* mix, int frames, int take,
                    double heard_from);
