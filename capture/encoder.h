// The MP4 file: H.264 video (libx264, yuv420p, BT.601 limited range) and AAC
// sound (44100 Hz stereo), written through FFmpeg's libraries. Video frame k
// has time k / fps; the sound's first sample has time 0, so sound and
// pictures line up sample for sample when each frame brings the samples of
// its own time span.
#pragma once

#include <cstdint>
#include <string>

struct Mp4Encoder;

// Opens path (the format is MP4 whatever its name) for width x height
// pictures at fps, encoded with x264's preset (constant quality, CRF 23).
// Null with the reason in *error.
Mp4Encoder* Mp4Open(const std::string& path, int width, int height, int fps, const std::string& preset,
                    std::string* error);

// Adds one frame: its picture (width x height RGBA, rows from the bottom up)
// and the sound that plays during it (interleaved 16-bit stereo sample
// frames). False with the reason in *error.
bool Mp4AddFrame(Mp4Encoder* mp4, const uint8_t* rgba, const int16_t* samples, int sample_frames,
                 std::string* error);

// Flushes both encoders and writes the file's index (at its front, so it
// plays while it downloads). False with the reason in *error.
bool Mp4Finish(Mp4Encoder* mp4, std::string* error);

// Closes the file (if still open) and frees everything.
void Mp4Free(Mp4Encoder* mp4);
