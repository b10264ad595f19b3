/*
 * Decodes the soundtrack through one file-wide stream. Opening sets the position and each read
 * continues where the last one stopped, so a successful open must come first.
 */
#include "capture/sound.h"

#include "audio/audio.h"

static DWORD samples_stream = 0;
static bool ended = false;

bool OpenSoundtrackSamples(const char* path, int64_t first_sample, std::string* error)
{
    samples_stream = BASS_StreamCreateFile(FALSE, path, 0, 0, BASS_STREAM_PRESCAN | BASS_STREAM_DECODE);
    if (!samples_stream) {
        *error = std::string("cannot decode the soundtrack \"") + path + "\" (audio error " +
                 std::to_string(BASS_ErrorGetCode()) + ")";
        return false;
    }
    QWORD length = BASS_ChannelGetLength(samples_stream, BASS_POS_BYTE);
    // Four bytes per stereo sample frame: frame 1000 starts at byte 4000.
    QWORD start = (QWORD)first_sample * 4;
    // Starting at or past the end is no error; reads then give pure silence.
    ended = start >= length;
    if (!ended && !BASS_ChannelSetPosition(samples_stream, start, BASS_POS_BYTE)) {
        *error = "cannot seek in the soundtrack (audio error " + std::to_string(BASS_ErrorGetCode()) + ")";
        return false;
    }
    return true;
}

void ReadSoundtrackSamples(int64_t count, std::vector<int16_t>* out)
{
    out->assign((size_t)count * 2, 0);
    size_t bytes = (size_t)count * 4, got = 0;
    while (!ended && got < bytes) {
        DWORD n = BASS_ChannelGetData(samples_stream, (uint8_t*)out->data() + got, (DWORD)(bytes - got));
        // A decoding error counts as the end; the rest keeps its zeros from assign.
        if (n == ~(DWORD)0 || n == 0) ended = true;
        else got += n;
    }
}
