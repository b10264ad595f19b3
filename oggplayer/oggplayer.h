// OggPlayer: plays the Theora video of an Ogg file on a thread of its own.
#pragma once

#include <string>

enum AudioFormat {
    AF_U8 = 8,
    AF_S8 = 0x8008,
    AF_U16LSB = 0x0010,
    AF_S16LSB = 0x8010,
    AF_U16MSB = 0x1010,
    AF_S16MSB = 0x9010,
    AF_U16 = AF_U16LSB,
    AF_S16 = AF_S16LSB,
};

enum VideoFormat { VF_RGB = 0, VF_BGR = 1, VF_RGBA = 2, VF_BGRA = 3 };

// UNFINISHED: stand-in handle until the player exists; it opens nothing and
// never fails.
class OggPlayer {
public:
    OggPlayer() {}
    OggPlayer(OggPlayer& other) { (void)other; }
    OggPlayer(std::string path, AudioFormat audio_format, int channels, int rate, VideoFormat video_format);
    bool fail() { return false; }
};
