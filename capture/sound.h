// The soundtrack's samples for the MP4, decoded by the audio layer's own
// decoder from the same file the show plays, so the file's sound is the
// show's sound sample for sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Opens the soundtrack for decoding from sample frame first_sample on. False
// with the reason in *error.
bool OpenSoundtrackSamples(const char* path, int64_t first_sample, std::string* error);

// Replaces *out with the next count sample frames (interleaved 16-bit
// stereo); silence past the soundtrack's end.
void ReadSoundtrackSamples(int64_t count, std::vector<int16_t>* out);
