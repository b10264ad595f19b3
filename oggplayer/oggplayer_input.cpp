// Input: the file read in 4096-byte blocks into the page synchroniser, pages
// routed to the Theora stream, and the play clock.
#include "oggplayer/oggplayer_imp.h"

// Set before any player starts, read by every thread afterwards.
static double (*clock_source)() = nullptr;

void OggPlayer::use_clock(double (*seconds)())
{
    clock_source = seconds;
}

bool PlayClockIsVirtual()
{
    return clock_source != nullptr;
}

double PlayClockNow()
{
    if (clock_source) return clock_source();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool OggPlayer::Imp::buffer_data()
{
    if (!file.is_open()) return false;
    if (file.eof() || !file.good()) {   // the end, or a read error: nothing more will come
        file.close();
        return false;
    }
    char* buffer = ogg_sync_buffer(&sync, 4096);
    if (!buffer) return false;
    file.read(buffer, 4096);
    long count = (long)file.gcount();
    ogg_sync_wrote(&sync, count);
    return count != 0;
}

// Pages of other logical streams are refused by the stream state and so
// ignored.
int OggPlayer::Imp::queue_page(ogg_page* p)
{
    if (theora_headers != 0) ogg_stream_pagein(&stream, p);
    return 0;
}

double OggPlayer::Imp::get_time() const
{
    return clock_rate * play_clock.seconds();
}
