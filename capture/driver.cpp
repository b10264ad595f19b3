#include "capture/driver.h"

#include <algorithm>
#include <atomic>

#include "audio/audio.h"
#include "engine/music/soundtrack.h"
#include "engine/render/assets.h"
#include "engine/show/frameloop.h"
#include "engine/show/jump.h"
#include "oggplayer/oggplayer.h"

// The show's timer period; ticks fall on whole multiples of it in music
// time, so captures of different ranges step alike at the same moment.
static const int64_t TIMER_PERIOD_MS = 16;

static int64_t first_grid_frame = 0;   // the range's first frame on the grid from 0
static int64_t start_sample = 0;       // its sample in the soundtrack
// Samples since the range's start; read by the video player's thread.
static std::atomic<int64_t> virtual_samples{0};

static double VideoSeconds()
{
    return (double)(start_sample + virtual_samples.load()) / (double)MUSIC_RATE;
}

static double VideoSecondsAt(int64_t sample)
{
    return (double)sample / (double)MUSIC_RATE;
}

void UseVirtualVideoClock()
{
    OggPlayer::use_clock(VideoSeconds);
    video_clock_at_sample = VideoSecondsAt;
}

bool UseVirtualMusicClock(int64_t first_frame, int fps)
{
    grid_fps = fps;
    first_grid_frame = first_frame;
    start_sample = GridFrameSample(first_frame);
    if (!AudioUseVirtualClock()) return false;
    QWORD length = BASS_ChannelGetLength(music_channel, BASS_POS_BYTE);
    QWORD cue = std::min((QWORD)start_sample * 4, length - length % 4);
    return BASS_ChannelSetPosition(music_channel, cue, BASS_POS_BYTE) != FALSE;
}

void RunLoadingPhase()
{
    while (!assets_loaded) display();
    // A run from 0 is the straight run itself.
    if (first_grid_frame > 0) {
        JumpToSample(start_sample);
        PreRollStep(0.0);
    }
}

int64_t FrameSample(long k)
{
    return GridFrameSample(first_grid_frame + k) - start_sample;
}

// The timer ticks up to and including music sample s: floor(s / 705.6).
static int64_t TicksUpTo(int64_t s)
{
    int64_t scaled = s * 1000;
    int64_t period = TIMER_PERIOD_MS * MUSIC_RATE;
    return scaled >= 0 ? scaled / period : -((-scaled + period - 1) / period);
}

void RunFrame(long k)
{
    int64_t now = FrameSample(k);
    virtual_samples = now;
    AudioSetVirtualClock((QWORD)now);

    // The logic steps the timer gives between the previous frame and this
    // one. The first frame has had its steps already: the last loading
    // frame's started the music at this very time, and a jump brings those
    // of the frame it lands on.
    int64_t steps = 0;
    if (k > 0) {
        int64_t ticks = TicksUpTo(start_sample + now) - TicksUpTo(start_sample + FrameSample(k - 1));
        steps = std::max<int64_t>(1, ticks);
    }
    for (int64_t i = 0; i < steps; i++) logic();
    display();
}
