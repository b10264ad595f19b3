// The soundtrack's loudness over time, for the studio's timeline strip.
//
// Worked out once from the decoded soundtrack: the root mean square of each
// 10 ms of sound (both channels), as a share of full scale. Decoding the
// whole song takes seconds, so it runs on a thread of its own while the
// studio goes on; the strip draws it once it is ready.
#pragma once

#include <string>
#include <vector>

// Milliseconds of sound per value.
constexpr double ENVELOPE_STEP_MS = 10.0;

// Decodes the MP3 file and returns its envelope; empty, with the reason in
// *error ("<path>: <why>"), when the file cannot be read, holds no sound or
// breaks off with a decoding error. Runs on the calling thread.
std::vector<float> ComputeEnvelope(const std::string& path, std::string* error);

// Starts ComputeEnvelope on a thread. Once. A failure is said on standard
// output in one line, "studio: no loudness for the strip: <path>: <why>".
void StartEnvelope(const std::string& path);

// The envelope once the thread has finished (null before, and when it
// failed), and how long it took, in milliseconds.
const std::vector<float>* ReadyEnvelope();
double EnvelopeMilliseconds();
// Why the thread found no envelope ("<path>: <why>"); null while it runs and
// when it succeeded.
const std::string* EnvelopeFailure();

// The loudness over music times [from_ms, to_ms): the loudest value and the
// mean of the values, both 0 outside the song.
struct EnvelopeLevel {
    float peak = 0.0f;
    float mean = 0.0f;
};
EnvelopeLevel EnvelopeOver(const std::vector<float>& envelope, double from_ms, double to_ms);
