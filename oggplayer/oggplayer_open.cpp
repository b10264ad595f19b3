// Opening: the Ogg file, its Theora headers and the decoder; and the release
// of all of it.
#include "oggplayer/oggplayer_imp.h"

void OggPlayer::Imp::open(const std::string& path, VideoFormat video_format)
{
    theora_headers = 0;
    frame_ready = false;
    frame_serial = 0;
    taken_serial = 0;
    postproc_step = 0;
    // Nothing of a stream opened before may show through a failed open.
    pixel_format.set(0, 0, 0, 0);
    coded_width = coded_height = 0;
    picture_x = picture_y = 0;
    frame_period = 0.0;

    file.open(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) {
        failed = true;
        return;
    }
    ogg_sync_init(&sync);
    theora_info_init(&info);
    theora_comment_init(&comment);

    if (!parse_headers()) failed = true;
    if (!failed && !init_decoders()) failed = true;
    if (failed) {
        // A Theora stream found before the failure has its state too.
        if (theora_headers > 0) ogg_stream_clear(&stream);
        theora_headers = 0;
        theora_comment_clear(&comment);
        theora_info_clear(&info);
        ogg_sync_clear(&sync);
        file.close();
        return;
    }

    switch (video_format) {
    case VF_RGB: pixel_format.set(0, 1, 2, 3); break;
    case VF_BGR: pixel_format.set(2, 1, 0, 3); break;
    case VF_RGBA: pixel_format.set(0, 1, 2, 4); break;
    case VF_BGRA: pixel_format.set(2, 1, 0, 4); break;
    default: pixel_format.set(0, 0, 0, 0); break;   // unknown: video_read refuses
    }
    coded_width = (int)info.width;
    coded_height = (int)info.height;
    picture_x = (int)info.offset_x;
    picture_y = (int)info.offset_y;
    frame_period = info.fps_numerator ? (double)info.fps_denominator / info.fps_numerator : 0.0;
    opened = true;
}

// Finds the Theora stream among the beginning-of-stream pages and reads its
// three header packets. A file without a Theora stream succeeds here with
// theora_headers 0 and is refused by init_decoders.
bool OggPlayer::Imp::parse_headers()
{
    // Every logical stream starts with a beginning-of-stream page, and all of
    // them come before any other page.
    bool bos_phase = true;
    while (bos_phase) {
        if (!buffer_data()) break;
        int got;
        while (bos_phase && (got = ogg_sync_pageout(&sync, &page)) != 0) {
            if (got < 0) continue;   // bytes skipped to regain sync
            if (!ogg_page_bos(&page)) {
                queue_page(&page);
                bos_phase = false;
                break;
            }
            ogg_stream_state probe;
            ogg_stream_init(&probe, ogg_page_serialno(&page));
            ogg_stream_pagein(&probe, &page);
            bool theora = theora_headers == 0 && ogg_stream_packetout(&probe, &packet) == 1 &&
                          theora_decode_header(&info, &comment, &packet) >= 0;
            if (theora) {
                stream = probe;   // the stream state moves into the player
                theora_headers = 1;
            } else {
                ogg_stream_clear(&probe);   // another codec's stream, or a second Theora stream
            }
        }
    }

    // The comment and setup headers follow, possibly over several pages.
    while (theora_headers == 1 || theora_headers == 2) {
        int got;
        while ((theora_headers == 1 || theora_headers == 2) &&
               (got = ogg_stream_packetout(&stream, &packet)) != 0) {
            if (got < 0) return false;                                      // a hole in the headers
            if (theora_decode_header(&info, &comment, &packet) != 0) return false;   // corrupt
            theora_headers++;
        }
        if (theora_headers == 3) break;
        if (ogg_sync_pageout(&sync, &page) > 0) {
            queue_page(&page);
        } else if (!buffer_data()) {
            return false;   // the file ends inside the headers
        }
    }
    return true;
}

// Starts the decoder at its highest post-processing level. A coded frame
// wider or taller than kMaxFrameSide is refused before the decoder is made:
// a few header bytes may declare up to 1048560 pixels a side, and the
// decoder would try to allocate its frames (up to a hundred gigabytes) and
// then spend seconds on each one.
bool OggPlayer::Imp::init_decoders()
{
    if (theora_headers == 0) return false;
    if (info.width > (unsigned)kMaxFrameSide || info.height > (unsigned)kMaxFrameSide) return false;
    if (theora_decode_init(&decoder, &info) != 0) return false;
    theora_control(&decoder, TH_DECCTL_GET_PPLEVEL_MAX, &postproc_max, sizeof(postproc_max));
    postproc_level = postproc_max;
    theora_control(&decoder, TH_DECCTL_SET_PPLEVEL, &postproc_level, sizeof(postproc_level));
    postproc_step = 0;
    return true;
}

// Releases the Ogg and Theora state of an opened stream. Called by the owner
// (with no decoding thread running) and by the decoding thread as it ends.
void OggPlayer::Imp::close()
{
    if (!opened) return;
    if (theora_headers > 0) {
        ogg_stream_clear(&stream);
        theora_clear(&decoder);
    }
    theora_comment_clear(&comment);
    theora_info_clear(&info);
    ogg_sync_clear(&sync);
    file.close();
    opened = false;
}
