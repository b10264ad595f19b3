// The output device: opening and closing it, error codes, and the device
// thread's callback that mixes the playing streams.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// The device BASS_Init(-1, ...) opens, by SDL's name; empty for the default.
static std::string chosen_device;

void AudioSetDeviceName(const char* name)
{
    chosen_device = name ? name : "";
}

std::vector<std::string> AudioOutputDevices(std::string* driver)
{
    std::vector<std::string> names;
    if (driver) driver->clear();
    bool was_open = SDL_WasInit(SDL_INIT_AUDIO) != 0;
    if (!was_open && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return AudioFail(BASS_ERROR_DRIVER), names;
    if (driver && SDL_GetCurrentAudioDriver()) *driver = SDL_GetCurrentAudioDriver();
    int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; i++) {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        if (name) names.push_back(name);
    }
    if (!was_open) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AudioOk();
    return names;
}

void AudioLock()
{
    if (audio_device->id) {
        SDL_LockAudioDevice(audio_device->id);
        return;
    }
    if (!audio_device->steady_virtual) return;
    double frames = (AudioNow() - audio_device->steady_since) * audio_device->freq;
    if (frames > (double)audio_device->virtual_frames) audio_device->virtual_frames = (QWORD)frames;
}

void AudioUnlock()
{
    if (audio_device->id) SDL_UnlockAudioDevice(audio_device->id);
}

// Switches the device to silent, steady virtual time from now on: nothing
// mixes, and playing streams advance with the steady clock.
static void GoSilent(AudioDevice* dev)
{
    dev->virtual_clock = true;
    dev->steady_virtual = true;
    dev->virtual_frames = 0;
    dev->steady_since = AudioNow();
}

BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid)
{
    (void)flags;
    (void)win;
    (void)clsid;
    if (audio_device) return AudioFail(BASS_ERROR_ALREADY);
    if (device < -1 || device > 0) return AudioFail(BASS_ERROR_DEVICE);
    if (freq < 8000 || freq > 192000) return AudioFail(BASS_ERROR_ILLPARAM);
    if (device == 0) {
        mpg123_init();
        AudioDevice* dev = new AudioDevice;
        dev->freq = freq;
        GoSilent(dev);
        audio_device = dev;
        AudioOk();
        return TRUE;
    }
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
    dev->id = SDL_OpenAudioDevice(chosen_device.empty() ? nullptr : chosen_device.c_str(), 0, &want, &have, 0);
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
    if (audio_device->id) {
        SDL_CloseAudioDevice(audio_device->id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    for (AudioStream* stream : audio_device->streams) AudioStreamDelete(stream);
    delete audio_device;
    audio_device = nullptr;
    AudioOk();
    return TRUE;
}

BOOL AudioCheckDevice()
{
    AudioDevice* dev = audio_device;
    if (!dev || !dev->id || SDL_GetAudioDeviceStatus(dev->id) != SDL_AUDIO_STOPPED) return TRUE;
    // The system took the device away. Each playing stream goes on from
    // the sound last heard, on silent steady time.
    double now = AudioNow();
    SDL_LockAudioDevice(dev->id);
    std::vector<std::pair<AudioStream*, QWORD>> heard;
    for (AudioStream* stream : dev->streams)
        if (stream->playing && !stream->decode_only)
            heard.emplace_back(stream, dev->virtual_clock ? AudioVirtualPosition(stream)
                                                          : playback_clock_read(&stream->clock, now));
    bool was_virtual = dev->virtual_clock;
    QWORD frames = dev->virtual_frames;
    SDL_UnlockAudioDevice(dev->id);
    SDL_CloseAudioDevice(dev->id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    dev->id = 0;
    // A caller-driven virtual clock (offline rendering) stays the caller's.
    if (was_virtual) {
        dev->virtual_frames = frames;
    } else {
        GoSilent(dev);
    }
    for (auto& [stream, position] : heard) AudioStreamSeek(stream, position, now);
    return FALSE;
}

BOOL AudioUseVirtualClock()
{
    if (!audio_device) return AudioFail(BASS_ERROR_INIT);
    AudioLock();
    audio_device->virtual_clock = true;
    audio_device->steady_virtual = false;
    audio_device->virtual_frames = 0;
    AudioUnlock();
    AudioOk();
    return TRUE;
}

void AudioSetVirtualClock(QWORD frames)
{
    if (!audio_device) return;
    AudioLock();
    audio_device->virtual_frames = std::max(audio_device->virtual_frames, frames);
    AudioUnlock();
}
