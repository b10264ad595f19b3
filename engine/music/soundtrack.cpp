#include "engine/music/soundtrack.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/state/clock.h"

DWORD music_channel = 0;
int music_started = -1;
int music_device = -1;

static const QWORD NOT_DOWNLOADING = ~(QWORD)0;
static const QWORD UNKNOWN_LENGTH = ~(QWORD)0;
// The one-time position request made right after playback starts, in bytes.
static const QWORD START_POSITION_REQUEST = 57000000;

void InitAudio(const char* pFilename)
{
    printf("--- VORNAK-ENGINE: InitAudio()\n");
    if (!BASS_Init(music_device, 44100, 0, 0, nullptr)) BassError("InitAudio() - can't initialize device");

    printf("\tInitAudio() - loading soundtrack from file \"%s\"\n", pFilename);
    DWORD channel = BASS_StreamCreateFile(FALSE, pFilename, 0, 0, BASS_STREAM_PRESCAN);
    if (!channel) channel = BASS_StreamCreateURL(pFilename, 0, BASS_STREAM_PRESCAN, nullptr, nullptr);
    if (!channel) {
        printf("InitAudio() error! could not load file.");
        exit(1);
    }

    QWORD length = BASS_ChannelGetLength(channel, BASS_POS_BYTE);
    if (BASS_StreamGetFilePosition(channel, BASS_FILEPOS_DOWNLOAD) != NOT_DOWNLOADING) {
        if (length != UNKNOWN_LENGTH)
            printf("\tInitAudio() - streaming internet file [%" PRIu64 " bytes]\n", length);
        else
            printf("\tstreaming internet file\n");
    } else {
        printf("\tstreaming file [%" PRIu64 " bytes]\n", length);
    }
    music_channel = channel;
}

void BassError(const char* text)
{
    printf("BASS error(%d): %s\n", BASS_ErrorGetCode(), text);
    printf("\tno sound device: pick one from vornak --list-audio-devices with --audio-device NAME, "
           "or play without sound with --no-audio\n");
    BASS_Free();
    // A show that cannot start has failed, whatever the reason.
    exit(1);
}

// A byte position of the soundtrack as the music clock reads it, in ms.
static float ClockMillis(QWORD position)
{
    double seconds = BASS_ChannelBytes2Seconds(music_channel, position);
    // Rounded to single precision, scaled, and rounded again.
    return (float)((double)(float)seconds * 1000.0);
}

// Sets millis from the stream's playback position.
static void ReadMusicClock()
{
    millis = ClockMillis(BASS_ChannelGetPosition(music_channel, BASS_POS_BYTE));
}

float SoundtrackEndMillis()
{
    return ClockMillis(BASS_ChannelGetLength(music_channel, BASS_POS_BYTE));
}

// A device that went away mid-show: the audio layer has switched the music
// to the silent clock at the time last heard; say so once.
static void CheckSoundDevice()
{
    if (AudioCheckDevice()) return;
    QWORD position = BASS_ChannelGetPosition(music_channel, BASS_POS_BYTE);
    printf("--- VORNAK ENGINE: the sound device has gone; the show goes on without sound from %.3f s\n",
           (double)ClockMillis(position) / 1000.0);
}

// Paused before playback started (the studio paused while its first frame
// was still to come): the first music step starts the stream paused.
static bool start_paused = false;

void MusicStep()
{
    if (music_started == -1) {
        if (!start_paused) BASS_ChannelPlay(music_channel, FALSE);
        music_started = 1;
        BASS_ChannelSetPosition(music_channel, START_POSITION_REQUEST, BASS_POS_BYTE);
    }
    CheckSoundDevice();
    ReadMusicClock();
}

// Sample frames per millisecond (44100 Hz) and bytes per frame (16-bit stereo).
static const double FRAMES_PER_MS = 44.1;
static const QWORD FRAME_BYTES = 4;

int64_t MusicSampleAt(float ms)
{
    // NaN and negative times are the start.
    double frames = ms > 0.0f ? std::floor((double)ms * FRAMES_PER_MS + 0.5) : 0.0;
    // The nearest sample, but never one the clock reads as earlier than ms:
    // a jump to a scene's first moment must land in that scene, not on the
    // last sample of the one before (111844 ms lies between two samples).
    while (ms > 0.0f && ClockMillis((QWORD)frames * FRAME_BYTES) < ms) frames += 1.0;
    QWORD position = (QWORD)frames * FRAME_BYTES;
    QWORD length = BASS_ChannelGetLength(music_channel, BASS_POS_BYTE);
    if (length != UNKNOWN_LENGTH && position > length) position = length - length % FRAME_BYTES;
    return (int64_t)(position / FRAME_BYTES);
}

float MusicClockAtSample(int64_t sample)
{
    return ClockMillis((QWORD)sample * FRAME_BYTES);
}

void CueMusic(float ms)
{
    BASS_ChannelSetPosition(music_channel, (QWORD)MusicSampleAt(ms) * FRAME_BYTES, BASS_POS_BYTE);
}

int64_t SeekMusicSample(int64_t sample)
{
    QWORD position = sample > 0 ? (QWORD)sample * FRAME_BYTES : 0;
    QWORD length = BASS_ChannelGetLength(music_channel, BASS_POS_BYTE);
    if (length != UNKNOWN_LENGTH && position > length) position = length - length % FRAME_BYTES;
    BASS_ChannelSetPosition(music_channel, position, BASS_POS_BYTE);
    // The position set, not the one read back: a playing stream has moved on.
    millis = ClockMillis(position);
    return (int64_t)(position / FRAME_BYTES);
}

void SeekMusic(float ms)
{
    CueMusic(ms);
    ReadMusicClock();
}

void PauseMusic()
{
    if (music_started == -1) {
        start_paused = true;
        return;
    }
    BASS_ChannelPause(music_channel);
    ReadMusicClock();
}

void ResumeMusic()
{
    if (music_started == -1) {
        start_paused = false;
        return;
    }
    BASS_ChannelPlay(music_channel, FALSE);
}
