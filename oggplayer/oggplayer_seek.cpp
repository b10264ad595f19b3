// Seeking: an index of the Theora stream's pages, read once without
// decoding; reading from the last keyframe before a frame and decoding up to
// it; and the return to the state just after open. All of it runs on the
// owner's thread with the decoding thread stopped.
#include "oggplayer/oggplayer_imp.h"

#include <algorithm>
#include <cmath>

namespace {

// Blocks read while indexing: the whole file goes through, so larger than
// playback's.
const int kIndexBlock = 65536;

// The decoder's post-processing level that only keeps track of each block's
// quantizer, without filtering.
const int kTrackingLevel = 1;

// The granule position of keyframe `frame`: its number in the high bits,
// counted from 1 in streams of version 3.2.1 and later. Shifted unsigned: a
// damaged stream may give any frame number.
ogg_int64_t KeyframeGranule(theora_info* info, long long frame)
{
    bool from_one = info->version_major > 3 ||
                    (info->version_major == 3 &&
                     (info->version_minor > 2 || (info->version_minor == 2 && info->version_subminor >= 1)));
    unsigned long long number = (unsigned long long)std::max(frame, 0LL) + (from_one ? 1 : 0);
    return (ogg_int64_t)(number << theora_granule_shift(info));
}

}  // namespace

// Reads every page of the file (the page synchroniser checks each one's
// checksum; nothing is decoded) and keeps, for each data page of the Theora
// stream, its offset and the frame and keyframe of the last packet ending on
// it. Header pages are told apart by counting the three header packets: the
// first data packet starts a page of its own. False when no data page gives
// a frame.
bool OggPlayer::Imp::index_pages()
{
    page_index.clear();
    data_start = -1;
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in.is_open()) return false;

    const int shift = theora_granule_shift(&info);
    ogg_sync_state scan;
    ogg_sync_init(&scan);
    ogg_stream_state headers;
    ogg_stream_init(&headers, stream.serialno);
    int header_packets = 0;
    long long offset = 0;   // of the next byte the synchroniser looks at
    bool any_frame = false;
    ogg_page p;
    for (;;) {
        long n = ogg_sync_pageseek(&scan, &p);
        if (n < 0) {   // bytes skipped to regain sync
            offset -= n;
            continue;
        }
        if (n == 0) {   // more input needed
            char* buffer = ogg_sync_buffer(&scan, kIndexBlock);
            if (!buffer) break;
            in.read(buffer, kIndexBlock);
            long got = (long)in.gcount();
            if (got <= 0) break;
            ogg_sync_wrote(&scan, got);
            continue;
        }
        long long at = offset;
        offset += n;
        if (ogg_page_serialno(&p) != stream.serialno) continue;
        if (header_packets < 3) {
            ogg_packet header;
            ogg_stream_pagein(&headers, &p);
            while (header_packets < 3 && ogg_stream_packetout(&headers, &header) > 0) header_packets++;
            continue;
        }
        IndexedPage entry{at, -1, -1};
        ogg_int64_t granule = ogg_page_granulepos(&p);
        if (granule >= 0) {
            entry.frame = theora_granule_frame(&decoder, granule);
            entry.keyframe = theora_granule_frame(&decoder, granule >> shift << shift);
            any_frame = any_frame || entry.frame >= 0;
        }
        if (data_start < 0) data_start = at;
        page_index.push_back(entry);
    }
    ogg_stream_clear(&headers);
    ogg_sync_clear(&scan);
    if (!any_frame) {
        page_index.clear();
        data_start = -1;
    }
    return any_frame;
}

// The page to start reading at for frame `target`: the last page on which a
// frame before the target's keyframe ends (the keyframe's packet may start
// on it), or the first data page (frame -1). The first page ending with the
// target or a later frame gives the target's keyframe, unless a keyframe
// lies between the two: then the keyframe of the page before, an earlier
// one, serves as well.
OggPlayer::Imp::IndexedPage OggPlayer::Imp::page_to_read_from(long long target) const
{
    size_t due = 0;
    while (due + 1 < page_index.size() && page_index[due].frame < target) due++;
    long long keyframe = page_index[due].keyframe;
    if (keyframe > target || keyframe < 0) {
        keyframe = 0;
        for (size_t i = due; i-- > 0;) {
            if (page_index[i].frame < 0) continue;
            keyframe = page_index[i].keyframe;
            break;
        }
    }
    IndexedPage start{data_start, -1, -1};
    for (size_t i = 0; i < due; i++) {
        if (page_index[i].frame >= 0 && page_index[i].frame < keyframe) start = page_index[i];
    }
    return start;
}

// Reads from the page before the target's keyframe on, numbering the
// packets, up to the target's packet, and returns copies of the packets from
// the last keyframe at or before the target up to it (fewer when the stream
// ends or breaks first). The packets after the target stay in the stream for
// the decoding thread.
std::vector<OggPlayer::Imp::HeldPacket> OggPlayer::Imp::read_to_frame(long long target)
{
    IndexedPage start = page_to_read_from(target);
    file.clear();
    file.seekg(start.offset);
    ogg_sync_reset(&sync);
    ogg_stream_reset(&stream);

    // Packets ending on the first page precede the keyframe and are skipped
    // (one continued from an earlier page is dropped by the stream itself);
    // the first packet after them is that page's frame + 1. At the first
    // data page packets start with frame 0. A packet's own granule position,
    // when it has one, gives its frame directly.
    std::vector<HeldPacket> held;
    long long next = start.frame + 1;
    bool numbered = start.frame < 0;
    bool first_page_in = false, first_page_done = false;
    for (;;) {
        int got;
        while ((got = ogg_stream_packetout(&stream, &packet)) != 0) {
            if (got < 0) {   // a hole: numbering resumes at the next granule position
                numbered = false;
                continue;
            }
            if (packet.granulepos >= 0) {
                next = theora_granule_frame(&decoder, packet.granulepos);
                numbered = true;
            } else if (!numbered) {
                continue;
            }
            long long frame = next++;
            bool key = theora_packet_iskeyframe(&packet) == 1;
            if (key) held.clear();
            if (key || !held.empty())
                held.push_back({{packet.packet, packet.packet + packet.bytes}, frame, packet.granulepos});
            if (frame >= target) return held;
        }
        if (first_page_in && !first_page_done) {
            first_page_done = true;
            if (!numbered) next = start.frame + 1;
            numbered = true;
        }
        while ((got = ogg_sync_pageout(&sync, &page)) <= 0) {
            if (got == 0 && !buffer_data()) return held;   // the stream ends before the target
        }
        if (ogg_stream_pagein(&stream, &page) == 0) first_page_in = true;   // other streams' pages are refused
    }
}

// Decodes the packets read_to_frame kept, as the decoding thread would, and
// tells whether a picture came out. The picture shown is the last coded
// packet's (empty packets after it repeat it): it is decoded at the current
// post-processing level, and the frames before it at the lowest level that
// still keeps the per-block quantizer record later frames' deblocking
// reads (at level 0 the shown picture would come out different), which
// skips the filters themselves.
bool OggPlayer::Imp::decode_held(const std::vector<HeldPacket>& held)
{
    if (held.empty()) return false;
    size_t shown = held.size() - 1;
    while (shown > 0 && held[shown].bytes.empty()) shown--;
    ogg_int64_t granule = KeyframeGranule(&info, held[0].frame);
    theora_control(&decoder, TH_DECCTL_SET_GRANPOS, &granule, sizeof(granule));
    for (size_t i = 0; i < held.size(); i++) {
        int level = i < shown ? std::min(postproc_level, kTrackingLevel) : postproc_level;
        if (i == 0 || i == shown) theora_control(&decoder, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
        ogg_packet op{};
        op.packet = const_cast<unsigned char*>(held[i].bytes.data());
        op.bytes = (long)held[i].bytes.size();
        op.granulepos = held[i].granulepos;
        op.packetno = held[i].frame;
        if (op.granulepos >= 0)
            theora_control(&decoder, TH_DECCTL_SET_GRANPOS, &op.granulepos, sizeof(op.granulepos));
        theora_decode_packetin(&decoder, &op);   // undecodable: skipped, as in playback
    }
    return true;
}

void OggPlayer::Imp::seek(double seconds)
{
    if (failed || path.empty()) return;
    if (!opened) {   // ended, or stopped: the decoding thread released the stream
        open(path, video_format);
        if (failed) return;
    }
    if (data_start < 0 && !index_pages()) return;   // no frame to go to
    frame_ready = false;

    // The frame whose display interval holds the time; past the last
    // frame's interval, the last frame from its start. A time a hair short
    // of a frame's start (seconds * rate rounded down) counts as that
    // frame's.
    long long last = 0;
    for (const IndexedPage& p : page_index) last = std::max(last, p.frame);
    double time = seconds > 0.0 ? seconds : 0.0;   // NaN too
    double position = frame_period > 0.0 ? time / frame_period : 0.0;
    long long target = last;
    if (position >= (double)last + 1.0) {
        time = (double)last * frame_period;
    } else {
        target = std::min(last, (long long)std::floor(position + 1e-9));
    }

    if (decode_held(read_to_frame(target))) {   // made ready as the decoding thread does
        frame_time = theora_granule_time(&decoder, decoder.granulepos);
        frame_ready = true;
        frame_serial++;
    }
    play_clock.set(clock_rate > 0.0 ? time / clock_rate : 0.0);
    is_playing = true;
    decode_thread = boost::thread(&Imp::play_loop, this, false);
}

void OggPlayer::Imp::rewind()
{
    if (failed || path.empty()) return;
    close();   // a stream never played may have read ahead
    open(path, video_format);
}
