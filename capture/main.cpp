// vornak-capture: renders the show offline, frame by frame on a virtual
// clock, to an MP4 file with its sound and to PNG pictures. It starts up
// exactly like the show (same steps, same log), then drives the show's own
// display and logic code itself instead of the toolkit's main loop.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>

#include "capture/driver.h"
#include "capture/encoder.h"
#include "capture/files.h"
#include "capture/options.h"
#include "capture/progress.h"
#include "capture/sound.h"
#include "capture/target.h"
#include "capture/writer.h"
#include "engine/render/framebuffers.h"
#include "engine/show/dataroot.h"
#include "engine/show/frameloop.h"
#include "engine/show/jump.h"
#include "engine/show/startup.h"
#include "engine/timeline/takes.h"

static CaptureOptions options;
static std::string mp4_temporary;
static FrameWriter writer;
static CaptureSlot* current_slot = nullptr;
static bool picture_wanted = false;   // the frame being drawn is encoded or saved
static double readback_seconds = 0.0;

static int Fail(const std::string& message)
{
    fprintf(stderr, "vornak-capture: %s\n", message.c_str());
    return 1;
}

// display() calls this with the finished picture in the capture target.
static void ReadFinishedPicture()
{
    if (!picture_wanted) return;
    double start = WallSeconds();
    ReadCaptureTarget(current_slot->pixels.data());
    readback_seconds += WallSeconds() - start;
}

static std::string AtName(double t)
{
    char name[64];
    snprintf(name, sizeof name, "/at-%07.3f.png", t);
    return options.png_dir + name;
}

static std::string FrameName(long number)
{
    char name[64];
    snprintf(name, sizeof name, "/frame-%06ld.png", number);
    return options.frames_dir + name;
}

// Where each frame's picture goes, by frame index.
static std::multimap<long, std::string> PicturesWanted()
{
    std::multimap<long, std::string> wanted;
    for (double t : options.png_at) wanted.emplace(CaptureFrameAt(options, t), AtName(t));
    return wanted;
}

static double CpuSeconds(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static void Report(long frames, double seconds, double draw_seconds, double wait_seconds, double main_cpu,
                   double process_cpu)
{
    double per = 1000.0 / (double)frames;
    fprintf(stderr, "vornak-capture: %ld frames (%.3f s of music from %.3f s, %dx%d at %d fps) in %ld:%02ld, %.1f fps\n",
            frames, (double)frames / options.fps, options.from, options.width, options.height, options.fps,
            (long)seconds / 60, (long)seconds % 60, (double)frames / seconds);
    fprintf(stderr,
            "vornak-capture: per frame: drawing %.2f ms, reading back %.2f ms, waiting for the writer %.2f ms "
            "(main thread); encoding %.2f ms, PNG %.2f ms (writer thread, CPU)\n",
            (draw_seconds - readback_seconds) * per, readback_seconds * per, wait_seconds * per,
            writer.encode_seconds * per, writer.png_seconds * per);
    double writer_cpu = writer.encode_seconds + writer.png_seconds;
    fprintf(stderr,
            "vornak-capture: CPU per frame: %.2f ms in all; main thread %.2f ms, writer thread %.2f ms, other "
            "threads (GL rasterizer, video decoder, audio) %.2f ms\n",
            process_cpu * per, main_cpu * per, writer_cpu * per, (process_cpu - main_cpu - writer_cpu) * per);
}

static int RunCapture()
{
    std::string error;
    if (!CreateCaptureTarget(options.width, options.height, &error)) return Fail(error);
    render_scale = (float)options.render_scale;
    reshape(options.width, options.height);

    long first_frame = CaptureFirstFrame(options);
    int64_t first_sample = first_frame * MUSIC_RATE / options.fps;
    if (!UseVirtualMusicClock(first_frame, options.fps)) return Fail("the audio layer refused the virtual clock");
    if (!OpenSoundtrackSamples(SOUNDTRACK_PATH, first_sample, &error)) return Fail(error);

    Mp4Encoder* mp4 = nullptr;
    if (options.video && !(mp4 = Mp4Open(mp4_temporary, options.width, options.height, options.fps, options.preset, &error)))
        return Fail(error);
    // Enough slots that a key frame, which takes the encoder several times as
    // long as the frames around it, does not hold up the drawing.
    WriterStart(&writer, mp4, options.width, options.height, 6);

    RunLoadingPhase();
    if (first_frame > 0)
        fprintf(stderr, "vornak-capture: the range starts at %.3f s; %ld frames before it drawn first, unrecorded\n",
                (double)first_sample / MUSIC_RATE, PreRollFramesTotal());
    frame_complete = ReadFinishedPicture;
    std::multimap<long, std::string> wanted = PicturesWanted();
    long total = CaptureFrameCount(options);
    long first_number = first_frame;
    Progress progress;
    ProgressBegin(&progress, total);
    double main_cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID), process_cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    double draw_seconds = 0.0, wait_seconds = 0.0;
    long done = 0;
    for (long k = 0; k < total; k++) {
        double start = WallSeconds();
        CaptureSlot* slot = WriterAcquire(&writer);
        if (!slot) break;
        double acquired = WallSeconds();
        current_slot = slot;
        auto range = wanted.equal_range(k);
        for (auto it = range.first; it != range.second; ++it) slot->pngs.push_back(it->second);
        if (!options.frames_dir.empty()) slot->pngs.push_back(FrameName(first_number + k));
        // Reading a picture back costs as much as drawing it: only for
        // frames that are encoded or saved.
        picture_wanted = mp4 || !slot->pngs.empty();
        RunFrame(k);
        ReadSoundtrackSamples(FrameSample(k + 1) - FrameSample(k), &slot->samples);
        WriterSubmit(&writer, slot);
        wait_seconds += acquired - start;
        draw_seconds += WallSeconds() - acquired;
        ProgressUpdate(&progress, ++done);
    }
    frame_complete = nullptr;
    main_cpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main_cpu;
    bool ok = WriterFinish(&writer, &error);
    if (ok && mp4) ok = Mp4Finish(mp4, &error);
    Mp4Free(mp4);
    if (ok && options.video) ok = CommitOutputFile(mp4_temporary, options.output, &error);
    if (!ok) {
        if (progress.terminal) fputc('\n', stderr);
        return Fail(error);
    }
    ProgressEnd(&progress, done);
    process_cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process_cpu;
    Report(done, WallSeconds() - progress.start, draw_seconds, wait_seconds, main_cpu, process_cpu);
    if (options.video) fprintf(stderr, "vornak-capture: wrote %s\n", options.output.c_str());
    for (double t : options.png_at) fprintf(stderr, "vornak-capture: wrote %s\n", AtName(t).c_str());
    if (!options.frames_dir.empty())
        fprintf(stderr, "vornak-capture: wrote %ld pictures into %s\n", done, options.frames_dir.c_str());
    return 0;
}

int main(int argc, char** argv)
{
    std::string error;
    if (!ParseCaptureOptions(argc, argv, &options, &error)) {
        fprintf(stderr, "vornak-capture: %s\nTry 'vornak-capture --help' for the options.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        fputs(CaptureUsage().c_str(), stdout);
        return 0;
    }
    // The show's data may lie elsewhere; the paths given stay where the
    // user meant them.
    if (!EnterShowFolder(options.data_dir, &error) || !CheckDisplay("", &error)) return Fail(error);
    options.output = FromStartFolder(options.output);
    options.png_dir = FromStartFolder(options.png_dir);
    options.frames_dir = FromStartFolder(options.frames_dir);
    // Every output place is checked before the long run starts.
    if (options.video && (mp4_temporary = PrepareOutputFile(options.output, &error)).empty()) return Fail(error);
    if (!options.png_at.empty() && !PrepareOutputFolder(options.png_dir, &error)) return Fail(error);
    if (!options.frames_dir.empty() && !PrepareOutputFolder(options.frames_dir, &error)) return Fail(error);

    if (options.takes) {
        std::vector<std::string> problems;
        takes_playing = true;
        LoadTakes(TAKES_FOLDER, &problems);
        for (const std::string& p : problems) printf("vornak-capture: take left out: %s\n", p.c_str());
        printf("vornak-capture: %zu of %zu takes play\n", PlayingTakes(), takes.size());
    }
    // The capture makes no sound; its clocks are virtual.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    UseVirtualVideoClock();
    int gl_argc = 1;
    int status = StartShow(gl_argc, argv, RunCapture);
    return status == -2 ? 1 : status;
}
