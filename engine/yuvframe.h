// YUVFrame: shows the video player's frames through three plane textures.
#pragma once

#include "oggplayer/oggplayer.h"

class YUVFrame {
public:
    YUVFrame(OggPlayer oggstream);
    void play();
    void render();

private:
    OggPlayer ogg;
};
