// The MIDI reader against libsmf on the same large file (16 tracks of
// 100000 events), LoadMIDIEventList on that file, and the process's
// resident memory after loading it.
//
//     build/bench/bench_midi_reader
//
// Before the benchmarks run, the file is loaded once into the timeline and
// the resident memory is printed: the store is a static block of 64 x 100000
// records, and only the pages the load writes should count.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <smf.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/timeline/timeline.h"
#include "midi/midifile.h"

namespace {

std::string largeFile;
long largeFileBytes = 0;

// 16 tracks of exactly 100000 events each: a name, a program change, a
// controller, 49998 notes (Note On and Note Off) and the end of the track.
std::string MakeLargeFile()
{
    char dir[] = "/tmp/vornak-bench-midi-XXXXXX";
    if (!mkdtemp(dir)) abort();
    std::string path = std::string(dir) + "/large.mid";
    MIDI_FILE* mf = midiFileCreate(path.c_str(), TRUE);
    if (!mf) abort();
    for (int t = 0; t < 16; t++) {
        char name[16];
        snprintf(name, sizeof name, "track%d", t);
        midiTrackAddText(mf, t, textTrackName, name);
        midiTrackAddProgramChange(mf, t, t * 5);
        midiTrackAddControlChange(mf, t, ccVolume, 100);
        for (int i = 0; i < 49998; i++)
            midiTrackAddNote(mf, t, 36 + (i * 7 + t) % 60, 24 + i % 50, 40 + i % 80, TRUE, TRUE);
    }
    if (!midiFileClose(mf)) abort();
    FILE* f = fopen(path.c_str(), "rb");
    fseek(f, 0, SEEK_END);
    largeFileBytes = ftell(f);
    fclose(f);
    return path;
}

long ResidentKiB()
{
    FILE* f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
    fclose(f);
    return kib;
}

// Runs f with standard output sent to /dev/null (the loader logs).
template <typename F>
void Quietly(F f)
{
    fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    f();
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
}

void BM_ReaderVornak(benchmark::State& state)
{
    long events = 0;
    for (auto _ : state) {
        MIDI_FILE* mf = midiFileOpen(largeFile.c_str());
        MIDI_MSG msg;
        midiReadInitMessage(&msg);
        for (int t = 0; t < midiReadGetNumTracks(mf); t++)
            while (midiReadGetNextMessage(mf, t, &msg)) {
                benchmark::DoNotOptimize(msg.dwAbsPos);
                events++;
            }
        midiReadFreeMessage(&msg);
        midiFileClose(mf);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * largeFileBytes);
    state.counters["events"] = double(events) / double(state.iterations());
    state.counters["events/s"] = benchmark::Counter(double(events), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReaderVornak)->Unit(benchmark::kMillisecond);

void BM_ReaderLibsmf(benchmark::State& state)
{
    long events = 0;
    for (auto _ : state) {
        smf_t* smf = smf_load(largeFile.c_str());
        if (!smf) {
            state.SkipWithError("libsmf cannot load the file");
            return;
        }
        for (smf_event_t* e; (e = smf_get_next_event(smf)) != nullptr;) {
            benchmark::DoNotOptimize(e->time_pulses);
            events++;
        }
        smf_delete(smf);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * largeFileBytes);
    state.counters["events"] = double(events) / double(state.iterations());
    state.counters["events/s"] = benchmark::Counter(double(events), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReaderLibsmf)->Unit(benchmark::kMillisecond);

void BM_LoadMIDIEventList(benchmark::State& state)
{
    for (auto _ : state) Quietly([] { LoadMIDIEventList(largeFile.c_str()); });
    state.SetBytesProcessed(int64_t(state.iterations()) * largeFileBytes);
    state.counters["tracks"] = timeline_trackcount;
}
BENCHMARK(BM_LoadMIDIEventList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    largeFile = MakeLargeFile();
    printf("large file: %s, %ld bytes, 16 tracks x 100000 events\n", largeFile.c_str(), largeFileBytes);

    // Resident memory of this process before and after one load, as the
    // show does it at start-up.
    long before = ResidentKiB();
    auto start = std::chrono::steady_clock::now();
    Quietly([] { LoadMIDIEventList(largeFile.c_str()); });
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    long after = ResidentKiB();
    printf("timeline store: %zu bytes reserved (%zu per record); tracks %d, lengths %d..%d\n", sizeof timeline,
           sizeof(MIDI_MSG), timeline_trackcount, timeline_tracklength[0], timeline_tracklength[15]);
    printf("first LoadMIDIEventList: %.1f ms; resident memory %.1f MB before, %.1f MB after loading\n", ms,
           before * 1024.0 / 1e6, after * 1024.0 / 1e6);
    fflush(stdout);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    remove(largeFile.c_str());
    remove(largeFile.substr(0, largeFile.rfind('/')).c_str());
    return 0;
}
