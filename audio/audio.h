// Vornak's audio layer: plays MP3 streams on the default output device and
// reports where playback is, in bytes of decoded sound.
//
// It offers the calls the soundtrack code makes, under the names that code
// uses, built on SDL2's audio output and libmpg123's decoder:
//
//     if (!BASS_Init(-1, 44100, 0, 0, NULL)) ...          // open the device
//     DWORD s = BASS_StreamCreateFile(FALSE, "song.mp3", 0, 0, BASS_STREAM_PRESCAN);
//     BASS_ChannelPlay(s, FALSE);
//     QWORD pos = BASS_ChannelGetPosition(s, BASS_POS_BYTE);
//     double seconds = BASS_ChannelBytes2Seconds(s, pos);
//     BASS_Free();                                          // closes the device and every stream
//
// Units. Every stream is decoded to the device's format: 16-bit signed
// stereo at the rate given to BASS_Init (MP3s of another rate or mono are
// converted by the decoder). Lengths and positions count bytes of that sound,
// 4 bytes per sample frame; at 44100 Hz one second is 176400 bytes.
//
// The position follows what the device plays: each time the device takes a
// block of sound the layer notes when, and between those moments the
// position advances with a steady clock, so it moves in steps of about 1 ms
// or less, never goes back while playing, and stops at the end of the stream.
// SDL's "dummy" driver (SDL_AUDIODRIVER=dummy, for machines without sound)
// discards the sound and paces itself with whole-millisecond sleeps; on it
// the layer takes sound from the stream at real-time pace by the steady clock,
// so headless runs last as long as the music. The "disk" driver
// (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE=path) receives every byte in order.
//
// Errors. A call that fails returns 0 (FALSE, or all bits set for 64-bit
// results, or -1.0 for seconds) and sets an error code that
// BASS_ErrorGetCode returns until the next call on the same thread; a call
// that succeeds sets BASS_OK.
//
// Threads. Call everything from one thread (the show's main thread). The
// device's own thread decodes and mixes; the layer locks the device around
// every call that touches a stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef uint32_t DWORD;
typedef uint64_t QWORD;
typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Stream flags.
constexpr DWORD BASS_STREAM_PRESCAN = 0x20000;  // scan the whole file: exact length, exact seeking
constexpr DWORD BASS_STREAM_DECODE = 0x200000;  // decode only: read with BASS_ChannelGetData, never played

// Position modes.
constexpr DWORD BASS_POS_BYTE = 0;  // bytes of decoded sound

// File position modes of BASS_StreamGetFilePosition.
constexpr DWORD BASS_FILEPOS_CURRENT = 0;   // how far the decoder has read the file
constexpr DWORD BASS_FILEPOS_DOWNLOAD = 1;  // download progress: all bits set for a local file
constexpr DWORD BASS_FILEPOS_END = 2;       // the file's size

// Error codes.
constexpr int BASS_OK = 0;
constexpr int BASS_ERROR_MEM = 1;        // out of memory
constexpr int BASS_ERROR_FILEOPEN = 2;   // the file cannot be opened
constexpr int BASS_ERROR_DRIVER = 3;     // no usable audio driver
constexpr int BASS_ERROR_HANDLE = 5;     // not a stream handle
constexpr int BASS_ERROR_FORMAT = 6;     // the device cannot play this format
constexpr int BASS_ERROR_POSITION = 7;   // position outside the stream
constexpr int BASS_ERROR_INIT = 8;       // BASS_Init has not succeeded
constexpr int BASS_ERROR_ALREADY = 14;   // BASS_Init called twice
constexpr int BASS_ERROR_ILLPARAM = 20;  // an argument is invalid
constexpr int BASS_ERROR_DEVICE = 23;    // the device cannot be opened
constexpr int BASS_ERROR_NOTAVAIL = 37;  // not available (unknown length, URL streams, ...)
constexpr int BASS_ERROR_DECODE = 38;    // a decode-only stream cannot be played
constexpr int BASS_ERROR_FILEFORM = 41;  // not an MP3 file
constexpr int BASS_ERROR_ENDED = 45;     // a decode-only stream has no more sound

// Called with downloaded data by URL streams; kept for the call's shape.
typedef void DOWNLOADPROC(const void* buffer, DWORD length, void* user);

// Opens an output device and starts it (silent until a stream plays).
// device: -1 for the output device (the system's default, or the one named
// with AudioSetDeviceName), 0 for no sound: streams then play silently, their
// positions advancing with a steady clock as if a device played them, with
// no sound card needed. freq: the output rate in Hz (8000 to 192000). flags,
// win and clsid are not used. Fails with BASS_ERROR_ALREADY,
// BASS_ERROR_DEVICE (bad device number or the device cannot be opened),
// BASS_ERROR_DRIVER (no audio driver, e.g. an unknown SDL_AUDIODRIVER) or
// BASS_ERROR_ILLPARAM.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid);

// The playback device BASS_Init(-1, ...) opens, by the name SDL gives it
// (see AudioOutputDevices); null or empty for the system's default. Call
// before BASS_Init.
void AudioSetDeviceName(const char* name);

// SDL's playback devices, by name, and in *driver the SDL audio driver that
// lists them. Empty, with BASS_ERROR_DRIVER, when no audio driver starts.
std::vector<std::string> AudioOutputDevices(std::string* driver);

// Checks that the output device still plays; call it now and then (the
// show does once per logic step). When the system has taken the device away
// (a USB interface unplugged: SDL reports the device stopped), the layer
// closes it and goes on as device 0 does: playing streams continue silently
// from the sound last heard, on the steady clock. Returns FALSE once, on the
// call that found the device gone; TRUE otherwise (and without a device).
BOOL AudioCheckDevice();

// Stops the device and frees it and every stream. BASS_ERROR_INIT if no device.
BOOL BASS_Free();

// The error code of the last call made on this thread.
int BASS_ErrorGetCode();

// Creates a stream from an MP3 file; returns its handle, or 0. Only files on
// disk are supported: mem must be FALSE, offset and length 0 (the whole
// file). With BASS_STREAM_PRESCAN the file is scanned first, so the length
// and every seek are exact; without it the length is the decoder's estimate.
// Fails with BASS_ERROR_INIT, BASS_ERROR_NOTAVAIL (memory or part of a
// file), BASS_ERROR_FILEOPEN or BASS_ERROR_FILEFORM.
DWORD BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags);

// Internet streams are not part of this build: always returns 0 with
// BASS_ERROR_NOTAVAIL (BASS_ERROR_INIT without a device).
DWORD BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user);

// Stops and frees one stream; its handle becomes invalid.
BOOL BASS_StreamFree(DWORD handle);

// The stream's length in bytes (mode BASS_POS_BYTE); all bits set with
// BASS_ERROR_NOTAVAIL when the length is not known.
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);

// Where the decoder is in the file (BASS_FILEPOS_CURRENT), the file's size
// (BASS_FILEPOS_END), or download progress (BASS_FILEPOS_DOWNLOAD: all bits
// set with BASS_ERROR_NOTAVAIL, since streams are local files).
QWORD BASS_StreamGetFilePosition(DWORD handle, DWORD mode);

// Starts playback from the current position, or from the start with
// restart TRUE. A stream that has reached its end stops by itself.
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);

// Stops playback where it is heard now, so that the position stays there and
// BASS_ChannelPlay (restart FALSE) continues from it. The sound the device
// has already taken (one block, about 23 ms) still plays out. Pausing a
// stream that is not playing succeeds and changes nothing.
BOOL BASS_ChannelPause(DWORD handle);

// Moves playback to pos bytes (rounded down to a whole sample frame). A
// position past the end fails with BASS_ERROR_POSITION and changes nothing.
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode);

// The position in bytes of the sound being played (see the header comment).
// While stopped: where playback would continue. After the end: the length.
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);

// Converts a byte position of the stream to seconds; -1.0 on a bad handle.
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);

// Decodes the next length bytes (or fewer at the end) of a stream made with
// BASS_STREAM_DECODE into buffer and returns how many came, a whole number
// of sample frames; BASS_ChannelSetPosition moves where it continues. At the
// end: all bits set with BASS_ERROR_ENDED. Other streams: BASS_ERROR_NOTAVAIL.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);

// Plays bytes of the stream from pos and stops by itself, fading in and out
// over its first and last 5 ms so that its edges do not click: a grain, for
// hearing where a position is while scrubbing. Anything else the stream was
// playing stops. Without a sound card (device 0) nothing plays. Fails like
// BASS_ChannelSetPosition for a position past the end.
BOOL AudioPlayGrain(DWORD handle, QWORD pos, DWORD bytes);

// The decoded length of an MP3 file in bytes at freq (as a pre-scanned
// stream's), without a device: for checking a time against the soundtrack
// before start-up. All bits set, with BASS_ERROR_FILEOPEN or
// BASS_ERROR_FILEFORM, when it cannot be read.
QWORD AudioFileLength(const char* path, DWORD freq);

// Virtual time, for rendering the show offline. After AudioUseVirtualClock
// the device plays nothing, and a playing stream advances only when the
// caller moves the virtual clock: its position is where playback started (or
// was last moved to) plus the sample frames the clock has advanced since, up
// to the stream's end, where it stays. Positions are read with
// BASS_ChannelGetPosition as always, so the soundtrack code does not know.
// Switch before any stream plays. Fails with BASS_ERROR_INIT without a device.
BOOL AudioUseVirtualClock();
// Sets the virtual clock, in sample frames since it was switched on; it only
// goes forward (an earlier value is ignored).
void AudioSetVirtualClock(QWORD frames);
