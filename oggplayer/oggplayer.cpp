#include "oggplayer/oggplayer.h"

// UNFINISHED: stand-in; see the header.
OggPlayer::OggPlayer(std::string path, AudioFormat audio_format, int channels, int rate,
                     VideoFormat video_format)
{
    (void)path;
    (void)audio_format;
    (void)channels;
    (void)rate;
    (void)video_format;
}
