// Streams: opening an MP3 file with libmpg123, its length, and decoding.
#include <sys/stat.h>

#include "audio/internal.h"

// Handles are never reused within a process, so a stale handle fails
// instead of naming a newer stream.
static DWORD next_handle = 1;

// Returns AudioFail's result so a caller can clean up and fail in one statement. Only for the time
// before an AudioStream owns the decoder; after that AudioStreamDelete frees it.
static DWORD FailCreate(mpg123_handle* decoder, int code)
{
    if (decoder) mpg123_delete(decoder);
    return AudioFail(code);
}

DWORD BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags)
{
    if (!audio_device) return AudioFail(BASS_ERROR_INIT);
    if (mem || offset != 0 || length != 0) return AudioFail(BASS_ERROR_NOTAVAIL);
    if (!file) return AudioFail(BASS_ERROR_FILEOPEN);
    const char* path = (const char*)file;
    struct stat info;
    // Opening a directory would get past a plain existence check, so only regular files go on. The
    // size found here becomes file_size later.
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return AudioFail(BASS_ERROR_FILEOPEN);

    int err = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &err);
    if (!decoder) return AudioFail(BASS_ERROR_MEM);
    // The decoder's own messages would go to standard error; failures are
    // reported through the error code instead.
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Decode to the device's format; the decoder resamples and doubles mono.
    mpg123_format_none(decoder);
    // With all formats cleared first, this is the only output the decoder may produce. It has to
    // be set before the file is opened.
    if (mpg123_format(decoder, (long)audio_device->freq, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK)
        return FailCreate(decoder, BASS_ERROR_FORMAT);
    if (mpg123_open(decoder, path) != MPG123_OK) return FailCreate(decoder, BASS_ERROR_FILEOPEN);

    long rate = 0;
    int channels = 0, encoding = 0;
    // Getting the format makes mpg123 look for the first audio frame, so a file that opens but
    // holds no MPEG audio fails here.
    if (mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK)
        return FailCreate(decoder, BASS_ERROR_FILEFORM);
    if (rate != (long)audio_device->freq || channels != 2 || encoding != MPG123_ENC_SIGNED_16)
        return FailCreate(decoder, BASS_ERROR_FORMAT);
    // The scan walks the whole file, which makes the length below exact; without it mpg123 may
    // only estimate.
    if ((flags & BASS_STREAM_PRESCAN) && mpg123_scan(decoder) != MPG123_OK)
        return FailCreate(decoder, BASS_ERROR_FILEFORM);

    AudioStream* stream = new AudioStream;
    stream->decoder = decoder;
    stream->decode_only = (flags & BASS_STREAM_DECODE) != 0;
    stream->file_size = (QWORD)info.st_size;
    off_t frames = mpg123_length(decoder);
    // mpg123 counts one left and right pair as one sample: 10 s at 44100 Hz is 441000 frames, or
    // 1764000 bytes at 4 bytes a frame. A negative count leaves the field at its initial value.
    if (frames >= 0) stream->length = (QWORD)frames * FRAME_BYTES;
    stream->clock.bytes_per_second = (double)audio_device->freq * FRAME_BYTES;
    stream->clock.frame_bytes = FRAME_BYTES;
    stream->handle = next_handle++;

    // The stream joins the shared list last, with every field set, so nobody walking the list
    // under the lock meets a half-built one.
    AudioLock();
    audio_device->streams.push_back(stream);
    AudioUnlock();
    AudioOk();
    return stream->handle;
}

DWORD BASS_StreamCreateURL(const char* url, DWORD offset, DWORD flags, DOWNLOADPROC* proc, void* user)
{
    (void)url;
    (void)offset;
    (void)flags;
    (void)proc;
    (void)user;
    if (!audio_device) return AudioFail(BASS_ERROR_INIT);
    return AudioFail(BASS_ERROR_NOTAVAIL);
}

// Does not touch the device's list: the caller must have taken the stream out first.
void AudioStreamDelete(AudioStream* stream)
{
    mpg123_delete(stream->decoder);
    delete stream;
}

BOOL BASS_StreamFree(DWORD handle)
{
    AudioStream* stream = AudioFindStream(handle);
    if (!stream) return FALSE;
    std::vector<AudioStream*>& streams = audio_device->streams;
    AudioLock();
    // After an erase the loop skips the element that moves into slot i, which is fine because a
    // stream is listed once.
    for (size_t i = 0; i < streams.size(); i++)
        if (streams[i] == stream) streams.erase(streams.begin() + (long)i);
    AudioUnlock();
    AudioStreamDelete(stream);
    AudioOk();
    return TRUE;
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode)
{
    AudioStream* stream = AudioFindStream(handle);
    if (!stream) return ALL_BITS;
    // The comma sets the error code, then yields the 64-bit failure value, which AudioFail's own
    // result would not give.
    if (mode != BASS_POS_BYTE || stream->length == ALL_BITS) return AudioFail(BASS_ERROR_NOTAVAIL), ALL_BITS;
    AudioOk();
    return stream->length;
}

QWORD BASS_StreamGetFilePosition(DWORD handle, DWORD mode)
{
    AudioStream* stream = AudioFindStream(handle);
    if (!stream) return ALL_BITS;
    if (mode == BASS_FILEPOS_END) {
        AudioOk();
        return stream->file_size;
    }
    if (mode == BASS_FILEPOS_CURRENT) {
        AudioLock();
        // This is the place in the compressed file, not in the decoded sound.
        off_t at = mpg123_tell_stream(stream->decoder);
        AudioUnlock();
        if (at < 0) return AudioFail(BASS_ERROR_NOTAVAIL), ALL_BITS;
        AudioOk();
        return (QWORD)at;
    }
    // Download progress: a local file is not being downloaded.
    return AudioFail(BASS_ERROR_NOTAVAIL), ALL_BITS;
}

// Returns whole frames only, and fewer bytes than asked for when the stream ends. Once exhausted
// is set, later calls decode nothing.
size_t AudioStreamDecode(AudioStream* stream, uint8_t* out, size_t bytes)
{
    bool capped = false;
    if (stream->length != ALL_BITS) {
        // With length 1000, decoded 900 and 400 bytes asked for, left is 100 and the request
        // shrinks to that. Being past the end gives 0 instead of wrapping round.
        QWORD left = stream->decoded < stream->length ? stream->length - stream->decoded : 0;
        if (bytes >= left) {
            bytes = (size_t)left;
            capped = true;
        }
    }
    size_t total = 0;
    int idle_reads = 0;
    while (total < bytes && !stream->exhausted) {
        size_t got = 0;
        int rc = mpg123_read(stream->decoder, out + total, bytes - total, &got);
        total += got;
        // A single empty read is allowed, since announcing a new format can deliver no sound; any
        // sound resets the count.
        idle_reads = got ? 0 : idle_reads + 1;
        // A new format is still the one asked for (the decoder may offer no
        // other); two reads in a row without sound mean it is stuck.
        if ((rc == MPG123_OK || rc == MPG123_NEW_FORMAT) && idle_reads < 2) continue;
        // The end, or a fault the decoder cannot get past: the stream ends here.
        stream->exhausted = true;
    }
    // Marks the end in the same call that delivers the last byte, or when nothing was left to ask
    // for.
    if (capped && total == bytes) stream->exhausted = true;
    total -= total % FRAME_BYTES;
    stream->decoded += total;
    return total;
}

// Works without an open device, so the caller passes the rate; the result is in bytes of 16-bit
// stereo at that rate.
QWORD AudioFileLength(const char* path, DWORD freq)
{
    mpg123_init();
    int err = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &err);
    if (!decoder) return AudioFail(BASS_ERROR_MEM), ALL_BITS;
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(decoder);
    QWORD length = ALL_BITS;
    int code = BASS_ERROR_FILEOPEN;
    if (mpg123_format(decoder, (long)freq, MPG123_STEREO, MPG123_ENC_SIGNED_16) == MPG123_OK &&
        mpg123_open(decoder, path) == MPG123_OK) {
        // From here the file has opened, so a failure is blamed on its contents.
        code = BASS_ERROR_FILEFORM;
        off_t frames = mpg123_scan(decoder) == MPG123_OK ? mpg123_length(decoder) : -1;
        if (frames >= 0) length = (QWORD)frames * FRAME_BYTES;
    }
    mpg123_delete(decoder);
    if (length == ALL_BITS) return AudioFail(code), ALL_BITS;
    AudioOk();
    return length;
}
