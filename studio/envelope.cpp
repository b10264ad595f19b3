#include "studio/envelope.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

static const long RATE = 44100;

// The system's words for an errno value (strerror_r: the decoding thread
// may meet a failure while the main thread reports one of its own).
static std::string SystemText(int code)
{
    char buffer[256];
    return strerror_r(code, buffer, sizeof buffer);
}

std::vector<float> ComputeEnvelope(const std::string& path, std::string* error)
{
    std::vector<float> envelope;
    // The file is opened here rather than by the decoder, so that a file
    // that cannot be read is reported with the system's reason.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = path + ": " + SystemText(errno);
        return envelope;
    }
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        close(fd);
        *error = path + ": " + SystemText(EISDIR);
        return envelope;
    }
    mpg123_init();
    mpg123_handle* decoder = mpg123_new(nullptr, nullptr);
    if (!decoder) {
        close(fd);
        *error = path + ": the MP3 decoder could not be made";
        return envelope;
    }
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(decoder);
    mpg123_format(decoder, RATE, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_fd(decoder, fd) != MPG123_OK) {
        *error = path + ": " + mpg123_strerror(decoder);
        mpg123_delete(decoder);
        close(fd);
        return envelope;
    }
    const size_t frames_per_step = (size_t)(RATE * ENVELOPE_STEP_MS / 1000.0);
    double sum = 0.0;
    size_t frames = 0;
    unsigned char buffer[1 << 15];
    int rc;
    do {
        size_t got = 0;
        rc = mpg123_read(decoder, buffer, sizeof buffer, &got);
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
    } while (rc == MPG123_OK || rc == MPG123_NEW_FORMAT);
    if (frames > 0) envelope.push_back((float)std::sqrt(sum / (double)frames));
    if (rc != MPG123_DONE) {
        // A stream that breaks off: the loudness up to there would read as
        // the whole song's.
        char at[64];
        snprintf(at, sizeof at, "decoding failed at %.2f s: ", (double)envelope.size() * ENVELOPE_STEP_MS / 1000.0);
        *error = path + ": " + at + mpg123_strerror(decoder);
        envelope.clear();
    } else if (envelope.empty()) {
        *error = path + ": no MP3 sound in it";
    }
    mpg123_close(decoder);
    mpg123_delete(decoder);
    close(fd);
    return envelope;
}

// Made by the thread and never freed: the process may end while it runs,
// and the thread must not find a destroyed vector or string.
static std::atomic<const std::vector<float>*> envelope{nullptr};
static std::atomic<const std::string*> failure{nullptr};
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
        if (result.empty()) {
            // Said once, here, where it is known; the strip shows it too.
            // Written out before it is published, so that whoever sees the
            // failure finds the line already there.
            printf("studio: no loudness for the strip: %s\n", error.c_str());
            fflush(stdout);
            failure = new std::string(error);
            return;
        }
        envelope = new std::vector<float>(std::move(result));   // publishes took_ms too
    }).detach();
}

const std::vector<float>* ReadyEnvelope()
{
    return envelope.load();
}

const std::string* EnvelopeFailure()
{
    return failure.load();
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
