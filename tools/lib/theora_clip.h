// Theora clip writer: encodes frames painted by a callback into an Ogg file
// with libtheora's encoder, optionally with a Vorbis stream muxed in. Used by
// the video generator and by the player's tests and benchmarks.
//
//     ClipParams params;                   // 64 x 48, 4:2:0, 25 fps, 25 frames
//     params.paint = [](ClipFrame& f) { ... fill f.y, f.u, f.v ... };
//     ClipResult r = WriteTheoraClip("clip.ogg", params);
//     if (!r.ok) puts(r.error.c_str());
#pragma once

#include <functional>
#include <string>

enum ClipChroma { CLIP_420, CLIP_422, CLIP_444 };

// The planes of one frame to paint, at the coded frame size, rows packed
// (stride = width). The visible picture is the stream's picture rectangle.
struct ClipFrame {
    int index;                 // frame number, from 0
    int width, height;         // luma plane: the coded frame size
    int uv_width, uv_height;   // each chroma plane
    unsigned char* y;
    unsigned char* u;          // Cb
    unsigned char* v;          // Cr
};

// What to encode: the frame geometry, timing, chroma layout, quality and
// frame count of one clip, and the painter of its frames.
struct ClipParams {
    int frame_width = 64, frame_height = 48;     // coded size, multiples of 16
    int picture_width = 0, picture_height = 0;   // visible picture; 0 = the coded size
    int picture_x = 0, picture_y = 0;            // its offset from the top left
    int fps_numerator = 25, fps_denominator = 1;
    ClipChroma chroma = CLIP_420;
    int frames = 25;
    int quality = 56;                // 0..63
    int keyframe_interval = 64;
    bool fastest = false;            // the encoder's fastest speed level
    bool vorbis = false;             // mux a Vorbis stream, its pages first
    std::function<void(ClipFrame&)> paint;             // default: PaintTestFrame
    std::function<void(int frame)> progress;           // called after each frame, if set
};

struct ClipResult {
    bool ok = false;
    std::string error;
    long header_bytes = 0;   // bytes before the first data page (all header pages)
    long total_bytes = 0;
};

ClipResult WriteTheoraClip(const std::string& path, const ClipParams& params);

// Serial numbers of the two logical streams in every clip.
const int kClipVideoSerial = 0x7e0a;
const int kClipAudioSerial = 0x50a1;

// Copies an Ogg file without the pages of one logical stream (e.g. to make a
// file with no Theora stream from a muxed clip). False if a file fails.
bool CopyOggWithoutStream(const std::string& from, const std::string& to, int serial);

// Test content that a reader can recognise after lossy coding. Relative to
// the picture's top left, in picture pixels (pw x ph):
//   - the marker, x < pw/2 and y < ph/2: flat grey of luma TestFrameLuma(index);
//   - the right half, x >= pw/2: flat colour kTestRight;
//   - the bottom left, x < pw/2 and y >= ph/2: flat colour kTestBottomLeft.
// Outside the picture (the coded frame's padding) everything is black.
void PaintTestFrame(ClipFrame& frame, int picture_x, int picture_y, int picture_width, int picture_height);

struct ClipYUV { int y, u, v; };
extern const ClipYUV kTestRight;        // a warm orange
extern const ClipYUV kTestBottomLeft;   // a cold blue-green

// The marker luma of frame n: 20 + 4 * (n mod 50), distinct for 50 frames.
int TestFrameLuma(int n);
// The frame number (mod 50) that a marker luma decodes to.
int TestFrameFromLuma(int luma);

// The BT.601 integer conversion of one Y'CbCr sample to 8-bit RGB.
void ClipYUVToRGB(ClipYUV c, int* r, int* g, int* b);
