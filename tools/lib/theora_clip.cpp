/*
 * Writes Ogg Theora clips from painted frames, optionally with a Vorbis hum, and can strip one
 * stream from an existing Ogg file. WriteTheoraClip collects the header pages, then encodes all
 * the video, then all the audio, and keeps each page in memory with its end time. Only then does
 * it sort the data pages of both streams by time and write them, so memory use grows with the
 * length of the clip. When no painter is given, PaintTestFrame draws the frame number as a grey
 * level, which TestFrameFromLuma turns back into a number after lossy coding.
 */
#include "tools/lib/theora_clip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

const ClipYUV kTestRight = {150, 90, 190};
const ClipYUV kTestBottomLeft = {110, 170, 90};

// The levels run from 20 to 216 in steps of 4, inside the video range of 16 to 235. Frame 7 gives
// 48; frame 50 gives 20 again.
int TestFrameLuma(int n)
{
    return 20 + 4 * (n % 50);
}

// Rounding absorbs a coding error of 1 either way: 47, 48 and 49 all give 7. The result is not
// limited to 0..49; black, luma 16, gives -1.
int TestFrameFromLuma(int luma)
{
    return (int)std::lround((luma - 20) / 4.0);
}

static int Clamp255(int v)
{
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Fixed-point arithmetic: the factors are scaled by 256, and adding 128 before the shift rounds.
// For kTestRight, Y = 134, U = -38 and V = 62, which gives red 65418 >> 8 = 255, green 120 and
// blue 79. The clamp is needed because many Y'CbCr triples lie outside the RGB cube.
void ClipYUVToRGB(ClipYUV c, int* r, int* g, int* b)
{
    int Y = c.y - 16, U = c.u - 128, V = c.v - 128;
    *r = Clamp255((298 * Y + 409 * V + 128) >> 8);
    *g = Clamp255((298 * Y - 100 * U - 208 * V + 128) >> 8);
    *b = Clamp255((298 * Y + 516 * U + 128) >> 8);
}

void PaintTestFrame(ClipFrame& f, int px, int py, int pw, int ph)
{
    // The chroma layout is read off the plane sizes: 2 and 2 for 4:2:0, 2 and 1 for 4:2:2, 1 and 1
    // for 4:4:4.
    int xdiv = f.width / f.uv_width, ydiv = f.height / f.uv_height;
    int marker = TestFrameLuma(f.index);
    // Luma per pixel, chroma per chroma sample (taken at its top-left luma pixel).
    auto colour_at = [&](int x, int y) -> ClipYUV {
        int cx = x - px, cy = y - py;
        if (cx < 0 || cy < 0 || cx >= pw || cy >= ph) return {16, 128, 128};
        // Tested before the bottom half, so the lower right quarter gets the right-hand colour
        // too.
        if (cx >= pw / 2) return kTestRight;
        if (cy >= ph / 2) return kTestBottomLeft;
        return {marker, 128, 128};
    };
    for (int y = 0; y < f.height; y++)
        for (int x = 0; x < f.width; x++) f.y[y * f.width + x] = (unsigned char)colour_at(x, y).y;
    for (int y = 0; y < f.uv_height; y++) {
        for (int x = 0; x < f.uv_width; x++) {
            ClipYUV c = colour_at(x * xdiv, y * ydiv);
            f.u[y * f.uv_width + x] = (unsigned char)c.u;
            f.v[y * f.uv_width + x] = (unsigned char)c.v;
        }
    }
}

namespace {

// One page kept for muxing, with the time at which its last packet ends.
struct TimedPage {
    double time;
    int stream;   // 0 video, 1 audio: ties keep video first
    std::string bytes;
};

// Copies the page, because an ogg_page only points into libogg's buffers, which later calls on the
// stream reuse.
std::string PageBytes(const ogg_page& page)
{
    std::string s((const char*)page.header, page.header_len);
    s.append((const char*)page.body, page.body_len);
    return s;
}

// The Vorbis side: a quiet hum as long as the video, stereo 44100 Hz.
struct VorbisSide {
    // The calls go start, encode, finish. vd keeps a pointer to vi, and vb one to vd, so the
    // struct must stay where it is once started.
    vorbis_info vi;
    vorbis_comment vc;
    vorbis_dsp_state vd;
    vorbis_block vb;
    ogg_stream_state os;
    std::vector<std::string> header_pages;   // first the beginning-of-stream page
    std::vector<TimedPage> pages;

    // On false everything is already released, so finish may follow only a successful start.
    bool start(int serial)
    {
        vorbis_info_init(&vi);
        if (vorbis_encode_init_vbr(&vi, 2, 44100, 0.0f) != 0) {
            vorbis_info_clear(&vi);
            return false;
        }
        vorbis_comment_init(&vc);
        vorbis_analysis_init(&vd, &vi);
        vorbis_block_init(&vd, &vb);
        ogg_stream_init(&os, serial);
        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
        ogg_page page;
        // The identification header is flushed alone, since Ogg wants a stream's first page to
        // hold nothing else; this makes header_pages[0] the beginning-of-stream page. The second
        // flush below closes the header pages, so audio data starts on a fresh page.
        ogg_stream_packetin(&os, &header);
        while (ogg_stream_flush(&os, &page)) header_pages.push_back(PageBytes(page));
        ogg_stream_packetin(&os, &comments);
        ogg_stream_packetin(&os, &codebooks);
        while (ogg_stream_flush(&os, &page)) header_pages.push_back(PageBytes(page));
        return true;
    }

    // Drains what libvorbis has ready: blocks become packets, packets become pages. Without flush
    // only pages that libogg considers full come out and the rest waits for a later call; with
    // flush the remainder is forced out.
    void collect(bool flush)
    {
        ogg_packet packet;
        ogg_page page;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &packet)) ogg_stream_packetin(&os, &packet);
        }
        while (flush ? ogg_stream_flush(&os, &page) : ogg_stream_pageout(&os, &page)) {
            // A page where no packet ends has no position: it goes with the one before.
            ogg_int64_t at = ogg_page_granulepos(&page);
            // A Vorbis granule position counts the samples up to the end of the page's last
            // packet, so 44100 means 1.0 s; -1 marks a page where no packet ends.
            double t = at >= 0 ? at / 44100.0 : pages.empty() ? 0.0 : pages.back().time;
            pages.push_back({t, 1, PageBytes(page)});
        }
    }

    void encode(double seconds)
    {
        long total = (long)(seconds * 44100);
        for (long done = 0; done < total;) {
            int n = (int)std::min<long>(1024, total - done);
            float** buffer = vorbis_analysis_buffer(&vd, n);
            for (int i = 0; i < n; i++) {
                // Uses the position in the whole stream, not in the chunk, so the wave runs on
                // without a jump every 1024 samples.
                float s = 0.05f * (float)std::sin(2.0 * M_PI * 55.0 * (double)(done + i) / 44100.0);
                buffer[0][i] = s;
                buffer[1][i] = s;
            }
            vorbis_analysis_wrote(&vd, n);
            done += n;
            collect(false);
        }
        // Writing 0 samples tells libvorbis that the input has ended; without it the last samples
        // would stay in its buffer and no packet would carry the end-of-stream mark.
        vorbis_analysis_wrote(&vd, 0);
        collect(true);
    }

    // Releases in the reverse order of start: the block before the state it belongs to, and vi
    // last because vd refers to it.
    void finish()
    {
        ogg_stream_clear(&os);
        vorbis_block_clear(&vb);
        vorbis_dsp_clear(&vd);
        vorbis_comment_clear(&vc);
        vorbis_info_clear(&vi);
    }
};

}  // namespace

// Reports failure through ok and error in the result. On failure the temporary file is removed,
// and whatever was at path before stays as it was.
ClipResult WriteTheoraClip(const std::string& path, const ClipParams& params)
{
    ClipResult result;
    int pw = params.picture_width ? params.picture_width : params.frame_width;
    int ph = params.picture_height ? params.picture_height : params.frame_height;
    if (params.frame_width <= 0 || params.frame_height <= 0 || params.frame_width % 16 || params.frame_height % 16 ||
        params.picture_x + pw > params.frame_width || params.picture_y + ph > params.frame_height ||
        params.frames <= 0 || params.fps_numerator <= 0 || params.fps_denominator <= 0) {
        result.error = "bad clip geometry or timing";
        return result;
    }

    th_info info;
    th_info_init(&info);
    info.frame_width = params.frame_width;
    info.frame_height = params.frame_height;
    info.pic_width = pw;
    info.pic_height = ph;
    info.pic_x = params.picture_x;
    info.pic_y = params.picture_y;
    info.fps_numerator = params.fps_numerator;
    info.fps_denominator = params.fps_denominator;
    info.aspect_numerator = 1;
    info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = params.chroma == CLIP_444 ? TH_PF_444 : params.chroma == CLIP_422 ? TH_PF_422 : TH_PF_420;
    // A target bit rate of 0 makes libtheora encode at constant quality, so the next field decides
    // the size.
    info.target_bitrate = 0;
    info.quality = std::clamp(params.quality, 0, 63);
    // Finds the smallest shift with 2^shift >= keyframe_interval: 64 gives 6, 65 gives 7. The low
    // bits of a Theora granule position count the frames since the last keyframe, so they need
    // room for the longest gap.
    int shift = 0;
    while ((1 << shift) < params.keyframe_interval && shift < 31) shift++;
    info.keyframe_granule_shift = shift;

    th_enc_ctx* enc = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!enc) {
        result.error = "libtheora refused the encoder settings";
        return result;
    }
    ogg_uint32_t keyframes = (ogg_uint32_t)params.keyframe_interval;
    th_encode_ctl(enc, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyframes, sizeof(keyframes));
    if (params.fastest) {
        // The fastest level depends on the libtheora build, so it is asked for rather than fixed
        // here.
        int level = 0;
        th_encode_ctl(enc, TH_ENCCTL_GET_SPLEVEL_MAX, &level, sizeof(level));
        th_encode_ctl(enc, TH_ENCCTL_SET_SPLEVEL, &level, sizeof(level));
    }

    // Written under a temporary name and renamed when complete, so a reader
    // never finds a half-written clip.
    std::string part = path + ".part";
    FILE* out = fopen(part.c_str(), "wb");
    if (!out) {
        th_encode_free(enc);
        result.error = "cannot write " + part;
        return result;
    }

    // Headers: Theora's identification packet alone on its page, then the
    // comment and setup packets.
    ogg_stream_state video;
    ogg_stream_init(&video, kClipVideoSerial);
    std::vector<std::string> video_headers;
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    ogg_page page;
    // Only the first packet is flushed by itself. The flush after the loop ends the header pages,
    // so the first frame opens a new page.
    bool first = true;
    while (th_encode_flushheader(enc, &comment, &packet) > 0) {
        ogg_stream_packetin(&video, &packet);
        if (first) {
            while (ogg_stream_flush(&video, &page)) video_headers.push_back(PageBytes(page));
            first = false;
        }
    }
    while (ogg_stream_flush(&video, &page)) video_headers.push_back(PageBytes(page));
    th_comment_clear(&comment);

    VorbisSide audio;
    bool with_audio = params.vorbis && audio.start(kClipAudioSerial);
    // Does not return at once: the message makes ok false below, which skips the frames but still
    // runs the clean-up of the encoder, the stream and the file.
    if (params.vorbis && !with_audio) {
        result.error = "libvorbisenc refused the audio settings";
    }

    // Ogg requires the first pages of all streams to come before any other page, so both
    // beginnings go in ahead of the remaining headers.
    std::string headers;
    if (with_audio) headers += audio.header_pages[0];   // the other stream's beginning first
    headers += video_headers[0];
    for (size_t i = 1; i < video_headers.size(); i++) headers += video_headers[i];
    if (with_audio)
        for (size_t i = 1; i < audio.header_pages.size(); i++) headers += audio.header_pages[i];

    // Frames.
    ClipFrame frame;
    frame.width = params.frame_width;
    frame.height = params.frame_height;
    frame.uv_width = params.chroma == CLIP_444 ? frame.width : frame.width / 2;
    frame.uv_height = params.chroma == CLIP_420 ? frame.height / 2 : frame.height;
    // One block holds the three planes back to back: 64 x 48 in 4:2:0 takes 3072 + 2 * 768 = 4608
    // bytes.
    std::vector<unsigned char> planes((size_t)frame.width * frame.height + 2 * (size_t)frame.uv_width * frame.uv_height);
    frame.y = planes.data();
    frame.u = frame.y + (size_t)frame.width * frame.height;
    frame.v = frame.u + (size_t)frame.uv_width * frame.uv_height;
    // Points at the same memory the painter fills, so nothing is copied between them. The memory
    // is reused for each frame: what a painter leaves untouched still shows the frame before.
    th_ycbcr_buffer ycbcr;
    ycbcr[0] = {frame.width, frame.height, frame.width, frame.y};
    ycbcr[1] = {frame.uv_width, frame.uv_height, frame.uv_width, frame.u};
    ycbcr[2] = {frame.uv_width, frame.uv_height, frame.uv_width, frame.v};

    std::vector<TimedPage> video_pages;
    bool ok = result.error.empty();
    for (int i = 0; ok && i < params.frames; i++) {
        frame.index = i;
        if (params.paint) params.paint(frame);
        else PaintTestFrame(frame, params.picture_x, params.picture_y, pw, ph);
        if (th_encode_ycbcr_in(enc, ycbcr) != 0) {
            result.error = "libtheora refused frame " + std::to_string(i);
            ok = false;
            break;
        }
        // The encoder has to hear about the last frame while handing out its packet, because that
        // packet carries the end-of-stream mark.
        bool last = i == params.frames - 1;
        while (th_encode_packetout(enc, last, &packet) > 0) ogg_stream_packetin(&video, &packet);
        while (last ? ogg_stream_flush(&video, &page) : ogg_stream_pageout(&video, &page)) {
            ogg_int64_t at = ogg_page_granulepos(&page);
            // The granule is turned into seconds here because that needs the encoder, which is
            // freed before the pages are sorted.
            double t = at >= 0 ? th_granule_time(enc, at) : video_pages.empty() ? 0.0 : video_pages.back().time;
            video_pages.push_back({t, 0, PageBytes(page)});
        }
        if (params.progress) params.progress(i);
    }
    th_encode_free(enc);
    ogg_stream_clear(&video);

    if (with_audio) {
        // Matches the video's length: 25 frames at 25/1 give 1.0 s, or 44100 samples. The cast
        // keeps the division from being done in integers.
        if (ok) audio.encode((double)params.frames * params.fps_denominator / params.fps_numerator);
        audio.finish();
    }

    if (ok) {
        // Data pages of both streams in the order of their times.
        std::vector<TimedPage> all = std::move(video_pages);
        all.insert(all.end(), audio.pages.begin(), audio.pages.end());
        // The sort has to be stable: pages that inherited their time from the one before compare
        // equal and must keep their order, or the stream's page sequence would break.
        std::stable_sort(all.begin(), all.end(), [](const TimedPage& a, const TimedPage& b) {
            return a.time < b.time || (a.time == b.time && a.stream < b.stream);
        });
        ok = fwrite(headers.data(), 1, headers.size(), out) == headers.size();
        result.header_bytes = (long)headers.size();
        result.total_bytes = result.header_bytes;
        for (size_t i = 0; ok && i < all.size(); i++) {
            ok = fwrite(all[i].bytes.data(), 1, all[i].bytes.size(), out) == all[i].bytes.size();
            result.total_bytes += (long)all[i].bytes.size();
        }
        if (!ok && result.error.empty()) result.error = "write error on " + path;
    }
    // The close happens whether or not the writes succeeded; an earlier error message is kept
    // rather than replaced.
    if (fclose(out) != 0 && ok) {
        ok = false;
        result.error = "write error on " + path;
    }
    if (ok && rename(part.c_str(), path.c_str()) != 0) {
        ok = false;
        result.error = "cannot rename " + part + " to " + path;
    }
    if (!ok) remove(part.c_str());
    result.ok = ok;
    return result;
}

// Works on whole pages and decodes nothing. The two paths must name different files, since opening
// the target empties it while the source is still to be read.
bool CopyOggWithoutStream(const std::string& from, const std::string& to, int serial)
{
    FILE* in = fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE* out = fopen(to.c_str(), "wb");
    if (!out) {
        fclose(in);
        return false;
    }
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_page page;
    bool ok = true;
    for (;;) {
        char* buffer = ogg_sync_buffer(&sync, 4096);
        size_t n = fread(buffer, 1, 4096, in);
        ogg_sync_wrote(&sync, (long)n);
        while (ogg_sync_pageout(&sync, &page) > 0) {
            // The other pages are copied byte for byte. Their sequence numbers count per stream
            // and their checksums cover single pages, so both still hold once this stream is gone.
            if (ogg_page_serialno(&page) == serial) continue;
            ok = ok && fwrite(page.header, 1, page.header_len, out) == (size_t)page.header_len &&
                 fwrite(page.body, 1, page.body_len, out) == (size_t)page.body_len;
        }
        // Tested only after the pages have been drained, so those completed by the last read are
        // still copied.
        if (n == 0) break;
    }
    ogg_sync_clear(&sync);
    fclose(in);
    // fclose stands first so that it runs even when a write has already failed.
    return fclose(out) == 0 && ok;
}
