#include "studio/envelope.h"

#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

static const long RATE = 44100;

std::vector<float> ComputeEnvelope(const std::string& path, std::string* error)
{
    std::vector<float> envelope;
    mpg123_init();
    mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
    if (!decoder) {
        *error = "no decoder";
        return envelope;
    }
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(decoder);
    mpg123_format(decoder, RATE, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(decoder, path.c_str()) != MPG123_OK) {
        *error = "cannot open " + path;
        mpg123_delete(decoder);
        return envelope;
    }
    const size_t frames_per_step = (size_t)(RATE * ENVELOPE_STEP_MS / 1000.0);
    double sum = 0.0;
    size_t frames = 0;
    unsigned char buffer[1 << 15];
    for (;;) {
        size_t got = 0;
        int rc = mpg123_read(decoder, buffer, sizeof buffer, &got);
        const int16_t* samples = (const int16_t*)buffer;
        for (size_t i = 0; i + 1 < got / 2; i += 2) {
            double l = samples[i] / 32768.0, r = samples[i + 1] / 32768.0;
            sum += (l * l + r * r) * 0.5;
            if (++frames == frames_per_step) {
                envelope.push_back((float)std::sqrt(sum / (double)frames));
                sum = 0.0;
                frames = 0;
            }
        }
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
    }
    if (frames > 0) envelope.push_back((float)std::sqrt(sum / (double)frames));
    mpg123_delete(decoder);
    if (envelope.empty()) *error = path + " holds no sound";
    return envelope;
}

// Made by the thread and never freed: the process may end while it runs,
// and the thread must not find a destroyed vector.
static std::atomic<const std::vector<float>*> envelope{nullptr};
static double took_ms = 0.0;

void StartEnvelope(const std::string& path)
{
    static bool started = false;
    if (started) return;
    started = true;
    std::thread([path] {
        auto start = std::chrono::steady_clock::now();
        std::string error;
        std::vector<float> result = ComputeEnvelope(path, &error);
        took_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (result.empty()) return;
        envelope = new std::vector<float>(std::move(result));   // publishes took_ms too
    }).detach();
}

const std::vector<float>* ReadyEnvelope()
{
    return envelope.load();
}

double EnvelopeMilliseconds()
{
    return envelope.load() ? took_ms : 0.0;
}

EnvelopeLevel EnvelopeOver(const std::vector<float>& values, double from_ms, double to_ms)
{
    long first = std::max(0L, (long)std::floor(from_ms / ENVELOPE_STEP_MS));
    long last = std::min((long)values.size(), (long)std::ceil(to_ms / ENVELOPE_STEP_MS));
    EnvelopeLevel level;
    double sum = 0.0;
    for (long i = first; i < last; i++) {
        level.peak = std::max(level.peak, values[(size_t)i]);
        sum += values[(size_t)i];
    }
    if (last > first) level.mean = (float)(sum / (double)(last - first));
    return level;
}
