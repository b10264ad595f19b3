// The frames of a Theora file as a straight decode from the start shows
// them: every packet decoded in order with libtheora's own decoding calls,
// nothing of the player involved. Tests compare the player's frames with
// these byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "oggplayer/oggplayer.h"

// One frame: whether its packet is a keyframe, a hash of its three planes
// (HashPlanes), and the planes themselves, rows packed, when they were kept.
struct DecodedFrame {
    bool keyframe = false;
    uint64_t hash = 0;
    std::vector<unsigned char> y, u, v;
};

// Decodes the first Theora stream of the file at the decoder's highest
// post-processing level (the player's level while it keeps up). keep(n)
// tells whether frame n's planes are kept; without it all are. Empty when
// the file cannot be read or has no Theora stream.
std::vector<DecodedFrame> DecodeTheoraFrames(const std::string& path,
                                             const std::function<bool(int)>& keep = nullptr);

// A 64-bit FNV-1a hash of the three planes' visible bytes, row by row (the
// strides are not part of it).
uint64_t HashPlanes(const YUVBuffer& planes);

// The frame whose hash this is, or -1: names the picture a test got.
int FindDecodedFrame(const std::vector<DecodedFrame>& frames, uint64_t hash);

// The planes of a YUVBuffer, rows packed, in DecodedFrame's layout.
void CopyPlanes(const YUVBuffer& planes, DecodedFrame* out);
