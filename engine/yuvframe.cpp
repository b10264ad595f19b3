#include "engine/yuvframe.h"

// UNFINISHED: stand-in until the video player exists; it shows nothing.
YUVFrame::YUVFrame(OggPlayer oggstream) : ogg(oggstream) {}

void YUVFrame::play() {}

void YUVFrame::render() {}
