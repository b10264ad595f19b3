// The player's private state, shared by the handle's sources:
//   oggplayer.cpp         the handle's methods and the reader side of the frame lock
//   oggplayer_open.cpp    open, header parsing, decoder set-up, close
//   oggplayer_decode.cpp  the decoding thread: play, play_loop, decode_video
//   oggplayer_input.cpp   file input, page routing and the play clock
//   oggplayer_seek.cpp    the page index, seek and rewind
//
// Two threads use one Imp. The render thread (the owner) makes and drops
// handles, opens, plays, closes and reads frames; the decoding thread runs
// play_loop. frame_mutex guards the decoder and its frame memory: the
// decoding thread only ever tries it, never waits for it, and the reader
// holds it from a successful yuv_buffer_try_lock until yuv_buffer_unlock.
// is_playing, frame_ready and frame_serial are also read outside the mutex,
// hence atomic. Everything else belongs to one thread at a time: the Ogg and
// Theora state to the decoding thread while it runs, to the owner otherwise
// (the owner joins the thread before touching it again).
#pragma once

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>
#include <ogg/ogg.h>
#include <theora/theora.h>

#include "oggplayer/oggplayer.h"

// Seconds on the clock that video time follows: a steady clock, so the video
// follows the wall clock whatever the processor is doing, or the source given
// to OggPlayer::use_clock.
double PlayClockNow();
// True when a source was given: readers then wait for the due picture.
bool PlayClockIsVirtual();

// Elapsed time since the last restart.
struct PlayClock {
    double start = PlayClockNow();
    void restart() { start = PlayClockNow(); }
    // Elapsed time reads `seconds` now.
    void set(double seconds) { start = PlayClockNow() - seconds; }
    double seconds() const { return PlayClockNow() - start; }
};

class OggPlayer::Imp {
public:
    // Byte offsets of red, green and blue in one pixel, and bytes per pixel
    // (0: unknown layout, video_read refuses).
    struct PixelFormat {
        int red = 0, green = 0, blue = 0, bytes = 0;
        void set(int r, int g, int b, int n)
        {
            red = r;
            green = g;
            blue = b;
            bytes = n;
        }
    };

    bool failed = false;            // opening failed; fail() reports it
    std::ifstream file;             // the Ogg file, binary
    int theora_headers = 0;         // Theora header packets parsed: 0 none found, 3 complete
    ogg_sync_state sync{};          // page synchroniser fed from file
    theora_info info{};             // stream information from the headers
    theora_comment comment{};       // comment header (read, unused)
    ogg_page page{};                // the current page
    ogg_packet packet{};            // the current packet
    ogg_stream_state stream{};      // the Theora logical stream
    theora_state decoder{};         // the Theora decoder
    int postproc_max = 0;           // the decoder's highest post-processing level
    int postproc_level = 0;         // the current level
    int postproc_step = 0;          // 0, or -1 after a late frame: applied before the next packet
    std::atomic<bool> is_playing{false};
    boost::thread decode_thread;
    boost::mutex frame_mutex;
    boost::condition_variable frame_cond;   // frame_ready or is_playing changed
    std::atomic<bool> frame_ready{false};   // a decoded frame waits for its display time
    double frame_time = 0.0;                // end of the last decoded frame's display time, seconds
    boost::unique_lock<boost::mutex> reader_lock{frame_mutex, boost::defer_lock};
    std::atomic<int> frame_serial{0};       // frames made ready since open
    int taken_serial = 0;                   // frame_serial when the reader last took a frame
    double clock_rate = 1.0;                // play clock speed factor
    PixelFormat pixel_format;
    bool opened = false;                    // the Ogg and Theora state must be released
    PlayClock play_clock;                   // restarted when the decoding thread starts
    int ref_count = 1;                      // handles sharing this Imp

    // Geometry from the headers, copied out of info at open: the decoding
    // thread releases info when the video ends, while the owner may still
    // ask for the size.
    int coded_width = 0, coded_height = 0;
    int picture_x = 0, picture_y = 0;
    double frame_period = 0.0;              // seconds per frame

    // The file as opened, so that seek and rewind can open it again after
    // the decoding thread released it at the end of the video.
    std::string path;
    VideoFormat video_format = VF_BGRA;

    // One page of the Theora stream after its headers: where it starts in
    // the file, and the frame of the last packet that ends on it with that
    // frame's keyframe (both -1 when no packet ends on the page).
    struct IndexedPage {
        long long offset;
        long long frame;
        long long keyframe;
    };
    // The Theora data pages in file order, made by the first seek and kept
    // across the openings of the same file.
    std::vector<IndexedPage> page_index;
    long long data_start = -1;              // offset of the first data page; -1 before indexing

    Imp() = default;
    ~Imp()
    {
        is_playing = false;
        if (decode_thread.joinable()) decode_thread.join();
        close();
    }
    Imp(const Imp&) = delete;
    Imp& operator=(const Imp&) = delete;

    void open(const std::string& path, VideoFormat video_format);
    void close();
    bool parse_headers();
    bool init_decoders();
    bool buffer_data();
    int queue_page(ogg_page* p);
    bool decode_video();
    void play_loop(bool restart_clock = true);
    void play();
    double get_time() const;
    // A packet copied out of the stream by a seek, with its frame number.
    struct HeldPacket {
        std::vector<unsigned char> bytes;
        long long frame;
        ogg_int64_t granulepos;
    };
    bool index_pages();
    IndexedPage page_to_read_from(long long target) const;
    std::vector<HeldPacket> read_to_frame(long long target);
    bool decode_held(const std::vector<HeldPacket>& held);
    void seek(double seconds);
    void rewind();
};

// Read access to the private state for tests, e.g. the post-processing level
// once playback is over.
struct OggPlayerInspect {
    static OggPlayer::Imp* imp(OggPlayer& player) { return player.imp; }
};
