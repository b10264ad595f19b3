/*
 * Passes frame slots between a drawing thread and one writer thread through two queues, free and
 * queued, guarded by one mutex and one condition variable. A slot is acquired, filled, submitted,
 * written and freed again. Start comes first and finish last, after the final submit. The first
 * failure is kept in the shared error, which stops further writing and ends acquiring.
 */
#include "capture/writer.h"

#include <ctime>

#include "capture/encoder.h"
#include "capture/png.h"

static double ThreadSeconds()
{
    // CPU time of the calling thread leaves out time spent blocked, so the totals measure work
    // rather than waiting.
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Writes one slot; false with the reason in *error.
static bool WriteSlot(FrameWriter* writer, CaptureSlot* slot, std::string* error)
{
    double start = ThreadSeconds();
    // The encoder gets a count of stereo frames: 2940 values make 1470.
    if (writer->mp4 && !Mp4AddFrame(writer->mp4, slot->pixels.data(), slot->samples.data(),
                                    (int)(slot->samples.size() / 2), error))
        return false;
    double encoded = ThreadSeconds();
    writer->encode_seconds += encoded - start;
    for (const std::string& path : slot->pngs)
        if (!WritePng(path, slot->pixels.data(), writer->width, writer->height, error)) return false;
    writer->png_seconds += ThreadSeconds() - encoded;
    return true;
}

static void WriterLoop(FrameWriter* writer)
{
    std::unique_lock<std::mutex> lock(writer->mutex);
    while (true) {
        writer->changed.wait(lock, [writer] { return !writer->queued.empty() || writer->finishing; });
        // Testing the queue rather than the flag lets slots submitted before finishing still be
        // written.
        if (writer->queued.empty()) return;   // finishing, and all written
        CaptureSlot* slot = writer->queued.front();
        // After a failure, later slots are only recycled, so the queue still drains and finishing
        // can join.
        bool failed = !writer->error.empty();
        lock.unlock();
        std::string error;
        // Runs unlocked so that drawing goes on during slow writes; the slot stays at the queue's
        // front meanwhile.
        bool ok = failed || WriteSlot(writer, slot, &error);
        lock.lock();
        if (!ok) writer->error = error;
        writer->queued.pop_front();
        writer->free_slots.push_back(slot);
        writer->changed.notify_all();
    }
}

void WriterStart(FrameWriter* writer, Mp4Encoder* mp4, int width, int height, int count)
{
    writer->mp4 = mp4;
    writer->width = width;
    writer->height = height;
    // Resize once, before taking addresses: the queues point into this vector, and growing it
    // later would leave them dangling.
    writer->slots.resize((size_t)count);
    for (CaptureSlot& slot : writer->slots) {
        slot.pixels.resize((size_t)width * height * 4);
        writer->free_slots.push_back(&slot);
    }
    // Started last, since the loop reads the fields set above.
    writer->thread = std::thread(WriterLoop, writer);
}

CaptureSlot* WriterAcquire(FrameWriter* writer)
{
    std::unique_lock<std::mutex> lock(writer->mutex);
    writer->changed.wait(lock, [writer] { return !writer->free_slots.empty() || !writer->error.empty(); });
    if (!writer->error.empty()) return nullptr;
    CaptureSlot* slot = writer->free_slots.front();
    writer->free_slots.pop_front();
    // Slots are reused, so the previous frame's paths must go or its pictures would be
    // overwritten.
    slot->pngs.clear();
    return slot;
}

void WriterSubmit(FrameWriter* writer, CaptureSlot* slot)
{
    std::lock_guard<std::mutex> hold(writer->mutex);
    writer->queued.push_back(slot);
    writer->changed.notify_all();
}

bool WriterFinish(FrameWriter* writer, std::string* error)
{
    {
        std::lock_guard<std::mutex> hold(writer->mutex);
        writer->finishing = true;
        writer->changed.notify_all();
    }
    if (writer->thread.joinable()) writer->thread.join();
    // No lock is needed once the thread has been joined.
    if (writer->error.empty()) return true;
    *error = writer->error;
    return false;
}
