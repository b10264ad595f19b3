// The OggPlayer handle: reference counting, the public calls, and the reader
// side of the frame lock (yuv_buffer_try_lock, video_read).
#include "oggplayer/oggplayer_imp.h"

#include <algorithm>

OggPlayer::~OggPlayer()
{
    if (--imp->ref_count > 0) return;
    close();
    delete imp;
}

OggPlayer::OggPlayer() : imp(new Imp) {}

OggPlayer::OggPlayer(const OggPlayer& other) : imp(other.imp)
{
    imp->ref_count++;
}

OggPlayer& OggPlayer::operator=(const OggPlayer& other)
{
    if (imp == other.imp) return *this;
    other.imp->ref_count++;
    if (--imp->ref_count == 0) {
        close();
        delete imp;
    }
    imp = other.imp;
    return *this;
}

OggPlayer::OggPlayer(std::string path, AudioFormat audio_format, int channels, int rate,
                     VideoFormat video_format)
    : imp(new Imp)
{
    open(path, audio_format, channels, rate, video_format);
}

void OggPlayer::open(std::string path, AudioFormat audio_format, int channels, int rate,
                     VideoFormat video_format)
{
    (void)audio_format;
    (void)channels;
    (void)rate;
    // A player opened before is stopped and released, so nothing of the old
    // stream leaks or outlives the new one.
    close();
    imp->close();
    imp->failed = false;
    imp->path = path;
    imp->video_format = video_format;
    imp->page_index.clear();   // made again by the first seek in this file
    imp->data_start = -1;
    imp->open(path, video_format);
}

void OggPlayer::close()
{
    // The decoding thread takes the mutex to end; joining while holding the
    // frame lock would wait forever.
    if (imp->reader_lock.owns_lock()) imp->reader_lock.unlock();
    imp->is_playing = false;
    if (imp->decode_thread.joinable()) imp->decode_thread.join();
}

bool OggPlayer::fail()
{
    return imp->failed;
}

void OggPlayer::play()
{
    imp->play();
}

bool OggPlayer::playing()
{
    return imp->is_playing;
}

void OggPlayer::seek(double seconds)
{
    close();   // the Ogg and Theora state is the caller's again
    imp->seek(seconds);
}

void OggPlayer::rewind()
{
    close();
    imp->rewind();
}

int OggPlayer::audio_read(unsigned int bytes)
{
    (void)bytes;
    return 0;
}

bool OggPlayer::yuv_buffer_try_lock(YUVBuffer* out)
{
    Imp& p = *imp;
    // A lock still held from the previous frame is given up: asking for a
    // new frame means the caller is done with the old planes.
    if (p.reader_lock.owns_lock()) p.reader_lock.unlock();
    if (!out || !p.is_playing || p.theora_headers == 0) return false;
    bool held_clock = PlayClockIsVirtual();
    if (!held_clock && p.frame_serial == p.taken_serial) return false;   // nothing new since the last frame taken

    p.reader_lock.lock();
    // A held clock (offline rendering) waits until the decoder has caught up
    // with it: the due picture is ready, or the video is over. frame_time is
    // read only once a frame is ready, after the decoding thread set its clock.
    while (held_clock && !((p.frame_ready && p.frame_time > p.get_time()) || !p.is_playing))
        p.frame_cond.timed_wait(p.reader_lock, boost::posix_time::milliseconds(2));
    if (held_clock && p.frame_serial == p.taken_serial) {   // the due picture was taken before
        p.reader_lock.unlock();
        return false;
    }
    // The announced frame may have gone past its time before we got here (a
    // frame whose time is over counts as gone even if the decoding thread
    // has not noticed yet); the next on-time frame is normally one decode
    // away. The wait is bounded so that a decoder that cannot keep up never
    // stalls the caller.
    auto on_time = [&p] { return p.frame_ready && p.frame_time >= p.get_time(); };
    double limit = std::min(std::max(p.frame_period, 0.005), 0.1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (!on_time() && p.is_playing) {
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        p.frame_cond.timed_wait(p.reader_lock, boost::posix_time::microseconds(left.count()));
    }
    // With the mutex held, is_playing false means the decoding thread is
    // releasing the decoder: leave it alone.
    if (!on_time() || !p.is_playing) {
        p.reader_lock.unlock();
        return false;
    }

    yuv_buffer yuv;
    if (theora_decode_YUVout(&p.decoder, &yuv) != 0) {
        p.reader_lock.unlock();
        return false;
    }
    out->y_width = yuv.y_width;
    out->y_height = yuv.y_height;
    out->y_stride = yuv.y_stride;
    out->uv_width = yuv.uv_width;
    out->uv_height = yuv.uv_height;
    out->uv_stride = yuv.uv_stride;
    out->y = yuv.y;
    out->u = yuv.u;
    out->v = yuv.v;
    p.taken_serial = p.frame_serial;
    return true;
}

void OggPlayer::yuv_buffer_unlock()
{
    if (imp->reader_lock.owns_lock()) imp->reader_lock.unlock();
}

static inline unsigned char Clamp255(int v)
{
    return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
}

bool OggPlayer::video_read(char* dest, int stride)
{
    const Imp::PixelFormat& pf = imp->pixel_format;
    if (!dest || pf.bytes == 0) return false;
    YUVBuffer yuv;
    if (!yuv_buffer_try_lock(&yuv)) return false;
    if (stride == 0) stride = width() * pf.bytes;

    // The region starts at the picture offset and spans the coded size, cut
    // at the planes' edges so it never reads past them.
    int ox = offset_x(), oy = offset_y();
    int xdiv = yuv.y_width / yuv.uv_width;
    int ydiv = yuv.y_height / yuv.uv_height;
    int cols = std::min(width(), yuv.y_width - ox);
    int rows = std::min(height(), yuv.y_height - oy);
    for (int y = 0; y < rows; y++) {
        const unsigned char* luma = yuv.y + (long)yuv.y_stride * (oy + y) + ox;
        long chroma_row = (long)yuv.uv_stride * ((oy + y) / ydiv);
        const unsigned char* cb = yuv.u + chroma_row;
        const unsigned char* cr = yuv.v + chroma_row;
        unsigned char* px = (unsigned char*)dest + (long)y * stride;
        for (int x = 0; x < cols; x++, px += pf.bytes) {
            int c = (ox + x) / xdiv;
            int Y = luma[x] - 16, U = cb[c] - 128, V = cr[c] - 128;
            px[pf.red] = Clamp255((298 * Y + 409 * V + 128) >> 8);
            px[pf.green] = Clamp255((298 * Y - 100 * U - 208 * V + 128) >> 8);
            px[pf.blue] = Clamp255((298 * Y + 516 * U + 128) >> 8);
            if (pf.bytes == 4) px[3] = (unsigned char)255;
        }
    }
    yuv_buffer_unlock();
    return true;
}

int OggPlayer::width()
{
    return imp->coded_width;
}

int OggPlayer::height()
{
    return imp->coded_height;
}

int OggPlayer::offset_x()
{
    return imp->picture_x;
}

int OggPlayer::offset_y()
{
    return imp->picture_y;
}
