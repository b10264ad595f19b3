// The decoding thread: starts with play(), decodes one frame ahead of the
// play clock, and ends by itself after the last frame.
#include "oggplayer/oggplayer_imp.h"

void OggPlayer::Imp::play()
{
    if (is_playing) return;                                  // already running
    if (decode_thread.joinable()) decode_thread.join();      // a finished run
    if (!opened) return;                                     // nothing (left) to play
    is_playing = true;
    decode_thread = boost::thread(&Imp::play_loop, this, true);
}

// A seek sets the play clock itself before it starts the thread.
void OggPlayer::Imp::play_loop(bool restart_clock)
{
    if (file.is_open()) {
        bool need_data = theora_headers != 0;
        if (restart_clock) play_clock.restart();   // video time 0
        while (is_playing && (file.is_open() || !need_data)) {
            bool was_ready = frame_ready;
            if (theora_headers != 0 && !frame_ready) need_data = decode_video();
            bool progressed = (!was_ready && frame_ready) || need_data;
            // The waiting frame's time has come: the next one may be decoded.
            if (frame_ready && get_time() >= frame_time) frame_ready = false;
            if (file.is_open() && need_data) {
                buffer_data();
                while (ogg_sync_pageout(&sync, &page) > 0) queue_page(&page);
                need_data = false;
            }
            // Polling, without sleeping: while a frame waits for its time or
            // the reader holds the lock, give the processor away for a moment.
            if (!progressed) boost::this_thread::yield();
        }
    }

    // Ended: the file is read and no packet is left, or close() asked.
    // is_playing is cleared under the mutex so that a reader about to wait
    // cannot miss the signal; a woken reader sees it and leaves the decoder
    // alone while it is released below.
    {
        boost::lock_guard<boost::mutex> hold(frame_mutex);
        is_playing = false;
    }
    frame_cond.notify_all();
    close();
}

// Decodes packets until a frame is ready for its time or input runs out.
// Returns whether more input is needed.
bool OggPlayer::Imp::decode_video()
{
    bool was_ready = frame_ready;
    if (!frame_mutex.try_lock()) return false;   // the reader is busy with the planes

    while (!frame_ready) {
        if (ogg_stream_packetout(&stream, &packet) <= 0) break;
        if (postproc_step != 0) {
            postproc_level += postproc_step;
            theora_control(&decoder, TH_DECCTL_SET_PPLEVEL, &postproc_level, sizeof(postproc_level));
            postproc_step = 0;
        }
        if (packet.granulepos >= 0) {
            theora_control(&decoder, TH_DECCTL_SET_GRANPOS, &packet.granulepos, sizeof(packet.granulepos));
        }
        if (theora_decode_packetin(&decoder, &packet) != 0) continue;   // undecodable: skipped

        frame_time = theora_granule_time(&decoder, decoder.granulepos);
        if (frame_time >= get_time()) {
            frame_ready = true;
            frame_serial++;
        } else {
            // Late: dropped, and the decoder is made cheaper for the next one.
            postproc_step = postproc_level > 0 ? -1 : 0;
        }
    }

    frame_mutex.unlock();
    if (frame_ready != was_ready) frame_cond.notify_all();
    return !frame_ready;
}
