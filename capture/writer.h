// The writer thread: encodes finished frames and writes their pictures while
// the main thread draws the next ones. Frames go through a few slots: the
// main thread fills a free slot (picture, sound, PNG names) and submits it;
// the writer handles slots in order and frees them again.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Mp4Encoder;

struct CaptureSlot {
    std::vector<uint8_t> pixels;        // RGBA, rows from the bottom up
    std::vector<int16_t> samples;       // the frame's sound, interleaved stereo
    std::vector<std::string> pngs;      // where to save the picture, if anywhere
};

struct FrameWriter {
    Mp4Encoder* mp4 = nullptr;          // null: pictures only
    int width = 0, height = 0;
    std::vector<CaptureSlot> slots;
    std::deque<CaptureSlot*> free_slots, queued;
    std::mutex mutex;
    std::condition_variable changed;
    bool finishing = false;
    std::string error;                  // the first failure; the writer stops there
    double encode_seconds = 0.0;        // thread CPU time spent on the MP4
    double png_seconds = 0.0;           // and on PNGs
    std::thread thread;
};

// Starts the writer with `count` slots for width x height pictures.
void WriterStart(FrameWriter* writer, Mp4Encoder* mp4, int width, int height, int count);

// A free slot, waiting for one if all are busy; null once the writer failed.
CaptureSlot* WriterAcquire(FrameWriter* writer);

// Hands a filled slot to the writer.
void WriterSubmit(FrameWriter* writer, CaptureSlot* slot);

// Waits until every submitted slot is written and stops the thread. False
// with the reason in *error when writing failed.
bool WriterFinish(FrameWriter* writer, std::string* error);
