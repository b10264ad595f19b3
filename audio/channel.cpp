// Playback of one stream: play, seek, the position, and the device thread's
// share of the work (decoding the next block and noting when it was taken).
#include <algorithm>

#include "audio/internal.h"

// Frames over which a grain fades in and out: 5 ms at 44100 Hz, short enough
// to keep the grain's sound, long enough that its edges do not click.
static const double GRAIN_FADE_FRAMES = 220.0;

// A grain's gain at a frame of the stream: a ramp up from its start and down
// towards its end.
static double GrainGain(const AudioStream* stream, QWORD frame)
{
    double from_start = (double)frame - (double)(stream->grain_start / FRAME_BYTES);
    double to_end = (double)(stream->grain_end / FRAME_BYTES) - (double)frame;
    double gain = std::min(from_start, to_end) / GRAIN_FADE_FRAMES;
    return std::clamp(gain, 0.0, 1.0);
}

void AudioStreamMix(AudioDevice* device, AudioStream* stream, int32_t* mix, int frames, int take,
                    double heard_from)
{
    QWORD start = stream->decoded;
    size_t want = (size_t)take * FRAME_BYTES;
    bool grain = stream->grain_end != ALL_BITS;
    if (grain) want = std::min<QWORD>(want, stream->grain_end > start ? stream->grain_end - start : 0);
    size_t chunk_max = device->scratch.size() * sizeof(int16_t);
    uint8_t* scratch = (uint8_t*)device->scratch.data();
    size_t taken = 0;
    while (taken < want && !stream->exhausted) {
        size_t got = AudioStreamDecode(stream, scratch, std::min(want - taken, chunk_max));
        const int16_t* samples = (const int16_t*)scratch;
        size_t first = taken / FRAME_BYTES;
        size_t count = got / FRAME_BYTES;
        // On the steady-paced dummy driver the streams may advance past the
        // block the device plays; that part is decoded but not heard.
        for (size_t i = 0; i < count && first + i < (size_t)frames; i++) {
            double gain = grain ? GrainGain(stream, (start + taken) / FRAME_BYTES + i) : 1.0;
            mix[(first + i) * 2] += (int32_t)(samples[i * 2] * gain);
            mix[(first + i) * 2 + 1] += (int32_t)(samples[i * 2 + 1] * gain);
        }
        taken += got;
        if (got == 0) break;
    }
    playback_clock_block(&stream->clock, start, taken, heard_from);
    if (taken == 0 && stream->exhausted) stream->playing = false;
    if (grain && stream->decoded >= stream->grain_end) {
        stream->playing = false;
        stream->grain_end = ALL_BITS;
    }
}

bool AudioStreamSeek(AudioStream* stream, QWORD pos, double now)
{
    stream->grain_end = ALL_BITS;
    off_t at = mpg123_seek(stream->decoder, (off_t)(pos / FRAME_BYTES), SEEK_SET);
    if (at < 0) return false;
    stream->decoded = (QWORD)at * FRAME_BYTES;
    stream->exhausted = stream->length != ALL_BITS && stream->decoded >= stream->length;
    playback_clock_reset(&stream->clock, stream->decoded, now);
    stream->virtual_start = audio_device->virtual_frames;
    return true;
}

QWORD AudioVirtualPosition(const AudioStream* stream)
{
    QWORD pos = stream->decoded + (audio_device->virtual_frames - stream->virtual_start) * FRAME_BYTES;
    if (stream->length != ALL_BITS && pos > stream->length) pos = stream->length;
    return pos;
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    AudioStream* stream = AudioFindStream(handle);
    if (!stream) return FALSE;
    if (stream->decode_only) return AudioFail(BASS_ERROR_DECODE);
    bool ok = true;
    double now = AudioNow();
    AudioLock();
    if (restart) ok = AudioStreamSeek(stream, 0, now);
    if (ok && !stream->playing) {
        stream->playing = true;
        playback_clock_reset(&stream->clock, stream->decoded, now);
        stream->virtual_start = audio_device->virtual_frames;
    }
    AudioUnlock();
    if (!ok) return AudioFail(BASS_ERROR_POSITION);
    AudioOk();
    return TRUE;
}

BOOL BASS_ChannelPause(DWORD handle)
{
    AudioStream* stream = AudioFindStream(handle);
    if (!stream) return FALSE;
    if (stream->decode_only) return AudioFail(BASS_ERROR_DECODE);
    bool ok = true;
    AudioLock();
    if (stream->playing) {
        double now = AudioNow();
        // The decoder has run ahead of what is heard by the block the device
        // holds: move it back, so that resuming plays on from the pause.
        QWORD heard = audio_device->virtual_clock ? AudioVirtualPosition(stream) : playback_clock_read(&stream->clock, now);
        ok = AudioStreamSeek(stream, heard, now);
        stream->playing = false;
    }
    AudioUnlock();
    if (!ok) return AudioFail(BASS_ERROR_POSITION);
    AudioOk();
    return TRUE;
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode)
{
    AudioStream* stream = AudioFindStream(handle);
    if (!stream) return FALSE;
    if (mode != BASS_POS_BYTE) return AudioFail(BASS_ERROR_NOTAVAIL);
    pos -= pos % FRAME_BYTES;
    if (stream->length != ALL_BITS && pos > stream->length) return AudioFail(BASS_ERROR_POSITION);
    AudioLock();
    bool ok = AudioStreamSeek(stream, pos, AudioNow());
    AudioUnlock();
    if (!ok) return AudioFail(BASS_ERROR_POSITION);
    AudioOk();
    return TRUE;
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode)
{
    AudioStream* stream = AudioFindStream(handle);
    if (!stream) return ALL_BITS;
    if (mode != BASS_POS_BYTE) return AudioFail(BASS_ERROR_NOTAVAIL), ALL_BITS;
    AudioLock();
    QWORD pos = !stream->playing             ? stream->decoded
                : audio_device->virtual_clock ? AudioVirtualPosition(stream)
                                              : playback_clock_read(&stream->clock, AudioNow());
    AudioUnlock();
    AudioOk();
    return pos;
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos)
{
    AudioStream* stream = AudioFindStream(handle);
    if (!stream) return -1.0;
    AudioOk();
    return (double)pos / ((double)audio_device->freq * FRAME_BYTES);
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length)
{
    const DWORD FAILED = ~(DWORD)0;
    AudioStream* stream = AudioFindStream(handle);
    if (!stream) return FAILED;
    if (!stream->decode_only) return AudioFail(BASS_ERROR_NOTAVAIL), FAILED;
    if (!buffer) return AudioFail(BASS_ERROR_ILLPARAM), FAILED;
    AudioLock();
    size_t got = AudioStreamDecode(stream, (uint8_t*)buffer, length - length % FRAME_BYTES);
    AudioUnlock();
    if (got == 0 && length >= FRAME_BYTES) return AudioFail(BASS_ERROR_ENDED), FAILED;
    AudioOk();
    return (DWORD)got;
}

BOOL AudioPlayGrain(DWORD handle, QWORD pos, DWORD bytes)
{
    AudioStream* stream = AudioFindStream(handle);
    if (!stream) return FALSE;
    if (stream->decode_only) return AudioFail(BASS_ERROR_DECODE);
    pos -= pos % FRAME_BYTES;
    if (stream->length != ALL_BITS && pos > stream->length) return AudioFail(BASS_ERROR_POSITION);
    // Without a sound card there is nothing to hear.
    if (audio_device->virtual_clock) return AudioOk(), TRUE;
    double now = AudioNow();
    AudioLock();
    bool ok = AudioStreamSeek(stream, pos, now);
    if (ok) {
        stream->grain_start = pos;
        stream->grain_end = pos + bytes - bytes % FRAME_BYTES;
        stream->playing = true;
        playback_clock_reset(&stream->clock, stream->decoded, now);
    }
    AudioUnlock();
    if (!ok) return AudioFail(BASS_ERROR_POSITION);
    AudioOk();
    return TRUE;
}
