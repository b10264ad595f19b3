// OggPlayer: plays the Theora video of an Ogg file on a decoding thread of
// its own, in step with a wall clock.
//
// Usage, all from one thread (the render thread):
//
//     OggPlayer player("data/video/video.ogg", AF_S16LSB, 2, 44100, VF_BGRA);
//     if (player.fail()) ...                 // missing, not Ogg, no Theora, bad headers
//     player.play();                         // video time 0 is now
//     YUVBuffer yuv;
//     if (player.yuv_buffer_try_lock(&yuv)) {
//         ... read the three planes ...      // the decoder waits meanwhile
//         player.yuv_buffer_unlock();
//     }
//
// Frames are decoded one ahead: a frame is decoded as soon as the previous
// frame's display time is over, waits for its own time, and is handed to the
// reader at most once. A frame whose time has passed before it was decoded is
// dropped, and each such late frame lowers the decoder's post-processing
// level one step (it starts at the maximum and never rises again), so a slow
// machine sheds work instead of falling further behind. Other logical
// streams of the file (Vorbis sound, say) are ignored: no audio is decoded.
//
// OggPlayer is a reference-counted handle: copies share one player, and the
// last handle to go stops the decoding thread and releases everything.
#pragma once

#include <string>

// Sample layouts (accepted for compatibility, never used: no audio is
// decoded). Bits 0-7: sample size in bits; 0x1000: most significant byte
// first; 0x8000: signed.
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

// The largest coded frame width and height the player opens (a 4K frame
// fits); larger frames make open fail.
const int kMaxFrameSide = 4096;

// Pixel layouts written by video_read: byte order of red, green and blue,
// with a fourth byte (alpha, always 255) in the 4-byte layouts.
enum VideoFormat { VF_RGB = 0, VF_BGR = 1, VF_RGBA = 2, VF_BGRA = 3 };

// One decoded frame as three Y'CbCr planes, pointing into the decoder's own
// memory: valid only while the frame lock is held. Sizes are those of the
// whole coded frame; the visible picture lies inside at (offset_x(),
// offset_y()). The chroma subsampling is y_width / uv_width horizontally and
// y_height / uv_height vertically (1 or 2 each). Strides are bytes between rows.
struct YUVBuffer {
    int y_width;
    int y_height;
    int y_stride;
    int uv_width;
    int uv_height;
    int uv_stride;
    unsigned char* y;
    unsigned char* u;   // Cb
    unsigned char* v;   // Cr
};

class OggPlayer {
public:
    // Drops this handle; the last one stops playback and releases the player.
    ~OggPlayer();
    // A player with nothing opened.
    OggPlayer();
    // Another handle on the same player.
    OggPlayer(const OggPlayer& other);
    OggPlayer& operator=(const OggPlayer& other);
    // Opens path at once (see open).
    OggPlayer(std::string path, AudioFormat audio_format, int channels, int rate, VideoFormat video_format);

    // Opens an Ogg file and reads its Theora headers; check fail() after.
    // The audio arguments are ignored. A player that was already opened is
    // stopped and released first, and fail() then reports this file alone.
    void open(std::string path, AudioFormat audio_format, int channels, int rate, VideoFormat video_format);
    // Stops playback and waits for the decoding thread to end. A frame lock
    // the caller still holds is released first.
    void close();
    // True when opening failed: the file is missing, is not Ogg, has no
    // Theora stream, its headers are corrupt or cut short, or its coded
    // frame is wider or taller than kMaxFrameSide.
    bool fail();

    // Starts the decoding thread; video time 0 is this moment. Does nothing
    // while playing, after the end of the video, or when nothing is opened:
    // a stream plays once.
    void play();
    // True from play() until the last frame's time is over or close().
    bool playing();

    // Jumps to video time `seconds` and plays on from there. When seek
    // returns, video time reads `seconds` on the clock the player follows
    // (the wall clock restarts there; a source given to use_clock keeps its
    // value and the video's origin moves), and the next yuv_buffer_try_lock
    // hands over the frame whose display interval contains it. A negative
    // time is 0; a time past the last frame is that frame's start, and
    // playback ends after it as after a normal end. The stream is read from
    // the last keyframe before that frame, found in an index of the file's
    // pages (made by the first seek, reading pages only, kept until another
    // file is opened), and decoded from there. The frames before the one
    // shown are decoded with the post-processing filters off (the decoder
    // still keeps the per-block record the shown frame's filters read, so
    // the picture is the same), which saves four fifths of their cost.
    // Works whether the player is playing, was never played or has ended
    // (the file is opened again); a frame lock the caller still holds is
    // released first. Does nothing when nothing is opened or opening failed.
    void seek(double seconds);
    // Stops playback and returns to the state just after open: not playing,
    // at video time 0, so that the next play() starts from the first frame.
    // A frame lock the caller still holds is released first. Does nothing
    // when nothing is opened or opening failed.
    void rewind();

    // No audio is decoded: always 0.
    int audio_read(unsigned int bytes);

    // Hands over the newest frame if one was decoded since the last call
    // that returned true: fills *out and returns true with the frame lock
    // held, and the caller must call yuv_buffer_unlock() once done with the
    // planes. While the lock is held the decoder cannot decode, so hold it
    // only for the uploads. False (no lock held) when not playing or when
    // there is no new frame. May wait briefly (at most one frame period) when
    // the announced frame turned out late and the next is being decoded.
    bool yuv_buffer_try_lock(YUVBuffer* out);
    // Releases the frame lock; does nothing if it is not held.
    void yuv_buffer_unlock();

    // Converts the newest frame (as yuv_buffer_try_lock) to packed pixels in
    // the layout chosen at open, with the BT.601 integer conversion: height()
    // rows of width() pixels, row y at dest + y * stride (stride 0 means
    // width() * bytes per pixel). When the picture offsets are not zero the
    // region is cut at the planes' right and bottom edges, and the rows and
    // columns beyond are left as they were. False, writing nothing, when
    // dest is null, there is no new frame, or the layout is unknown.
    bool video_read(char* dest, int stride);

    // The coded frame size (the plane size, not the visible picture size)
    // and the visible picture's offset in it, from the Theora headers; 0
    // when nothing is opened.
    int width();
    int height();
    int offset_x();
    int offset_y();

    // The clock every player follows: seconds of a steady wall clock by
    // default. Offline rendering gives a source of its own (seconds, never
    // going back) and holds it still while it draws a frame; then
    // yuv_buffer_try_lock waits, without limit, until the decoder has the
    // picture that is due at the held time (or the video is over), so each
    // picture is shown in its time however slow or fast decoding runs. Call
    // before any player is made; null returns to the wall clock.
    static void use_clock(double (*seconds)());

private:
    class Imp;   // oggplayer/oggplayer_imp.h
    Imp* imp;
    friend struct OggPlayerInspect;   // tests look at the decoder's state
};
