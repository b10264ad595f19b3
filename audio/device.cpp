// The output device: opening and closing it, error codes, and the device
// thread's callback that mixes the playing streams.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "audio/internal.h"

AudioDevice* audio_device = nullptr;

static thread_local int last_error = BASS_OK;

// Frames per device block: about 23 ms at 44100 Hz.
static const int DEVICE_BLOCK_FRAMES = 1024;
// On the steady-paced dummy driver, the most the streams advance in one
// callback; a longer stall of the device thread is lost rather than decoded
// in one burst.
static const double MAX_CATCH_UP_SECONDS = 0.5;

double AudioNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int AudioFail(int code)
{
    last_error = code;
    return 0;
}

int BASS_ErrorGetCode()
{
    return last_error;
}

AudioStream* AudioFindStream(DWORD handle)
{
    if (!audio_device) return AudioFail(BASS_ERROR_INIT), nullptr;
    for (AudioStream* stream : audio_device->streams)
        if (stream->handle == handle) return stream;
    return AudioFail(BASS_ERROR_HANDLE), nullptr;
}

// How many frames the streams advance in this callback. Normally what the
// device asks for; on the dummy driver, whatever the steady clock says has
// passed since the last callback, since that driver sleeps whole
// milliseconds per block and so runs 0.3% to 12% off real time, depending
// on the block size.
static int FramesToTake(AudioDevice* device, int frames, double now)
{
    if (!device->steady_pace) return frames;
    device->owed_frames += std::max(0.0, now - device->last_callback) * device->freq;
    double cap = MAX_CATCH_UP_SECONDS * device->freq;
    if (device->owed_frames > cap) device->owed_frames = cap;
    int take = (int)device->owed_frames;
    device->owed_frames -= take;
    return take;
}

static void MixCallback(void* userdata, Uint8* out, int len)
{
    AudioDevice* device = (AudioDevice*)userdata;
    double now = AudioNow();
    int frames = len / FRAME_BYTES;
    int take = FramesToTake(device, frames, now);
    // When the block taken now is heard. A real device starts playing it
    // about now. On the dummy driver the block is the sound of the time since
    // the last callback: heard from then on, one device block late, it keeps
    // the position running steadily even when a callback comes late.
    double heard_from = now;
    if (device->steady_pace) heard_from = device->last_callback + (double)DEVICE_BLOCK_FRAMES / device->freq;
    device->last_callback = now;

    if (device->mix.size() < (size_t)frames * 2) device->mix.resize((size_t)frames * 2);
    int32_t* mix = device->mix.data();
    std::fill(mix, mix + (size_t)frames * 2, 0);
    for (AudioStream* stream : device->streams)
        if (stream->playing && !stream->decode_only && !device->virtual_clock)
            AudioStreamMix(device, stream, mix, frames, take, heard_from);

    int16_t* samples = (int16_t*)out;
    for (int i = 0; i < frames * 2; i++)
        samples[i] = (int16_t)std::clamp(mix[i], -32768, 32767);
    memset(out + (size_t)frames * FRAME_BYTES, 0, (size_t)len - (size_t)frames * FRAME_BYTES);
}

BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid)
{
    (void)flags;
    (void)win;
    (void)clsid;
    if (audio_device) return AudioFail(BASS_ERROR_ALREADY);
    if (device != -1) return AudioFail(BASS_ERROR_DEVICE);
    if (freq < 8000 || freq > 192000) return AudioFail(BASS_ERROR_ILLPARAM);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return AudioFail(BASS_ERROR_DRIVER);
    mpg123_init();

    AudioDevice* dev = new AudioDevice;
    dev->freq = freq;
    SDL_AudioSpec want = {}, have = {};
    want.freq = (int)freq;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = DEVICE_BLOCK_FRAMES;
    want.callback = MixCallback;
    want.userdata = dev;
    // No allowed changes: SDL converts to whatever the hardware wants, and the
    // callback always sees 16-bit stereo at freq.
    dev->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev->id == 0) {
        delete dev;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return AudioFail(BASS_ERROR_DEVICE);
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    dev->steady_pace = driver && strcmp(driver, "dummy") == 0;
    dev->mix.resize((size_t)have.samples * 2);
    dev->scratch.resize((size_t)(MAX_CATCH_UP_SECONDS * freq + have.samples + 1) * 2);
    dev->last_callback = AudioNow();
    audio_device = dev;
    SDL_PauseAudioDevice(dev->id, 0);
    AudioOk();
    return TRUE;
}

BOOL BASS_Free()
{
    if (!audio_device) return AudioFail(BASS_ERROR_INIT);
    // Closing the device waits for its thread, so nothing mixes after this.
    SDL_CloseAudioDevice(audio_device->id);
    for (AudioStream* stream : audio_device->streams) AudioStreamDelete(stream);
    delete audio_device;
    audio_device = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AudioOk();
    return TRUE;
}

BOOL AudioUseVirtualClock()
{
    if (!audio_device) return AudioFail(BASS_ERROR_INIT);
    SDL_LockAudioDevice(audio_device->id);
    audio_device->virtual_clock = true;
    audio_device->virtual_frames = 0;
    SDL_UnlockAudioDevice(audio_device->id);
    AudioOk();
    return TRUE;
}

void AudioSetVirtualClock(QWORD frames)
{
    if (!audio_device) return;
    SDL_LockAudioDevice(audio_device->id);
    audio_device->virtual_frames = std::max(audio_device->virtual_frames, frames);
    SDL_UnlockAudioDevice(audio_device->id);
}
