// The show's data files that more than one layer opens, relative to the
// show's folder (engine/show/dataroot.h finds it).
#pragma once

extern const char* const VIDEO_PATH;        // "data/video/video.ogg"
extern const char* const SOUNDTRACK_PATH;   // "data/music/velorinta.mp3"
