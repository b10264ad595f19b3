// What vornak-capture's MP4 encoder costs per frame, per x264 preset: the
// frames of a --frames-dir capture are loaded once, then encoded through the
// capture's own encoder (colour conversion, H.264 and the AAC of a silent
// soundtrack) once per preset and round, the presets taking turns so that
// all of them see the same machine load. Prints, per preset, the median
// thread CPU time per frame over the rounds and the file's size.
//
// build/bench/bench_capture_encode [--rounds N] FRAMES_DIR [PRESET ...]
// (presets default to ultrafast superfast veryfast)
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>

#include "bench/cputime.h"
#include "capture/encoder.h"

namespace {

struct Frames {
    int width = 0, height = 0;
    std::vector<std::vector<uint8_t>> rgba;   // rows from the bottom up, as the capture reads them back
};

// The PNGs of dir in name order, as the capture's read-back would give them.
bool LoadFrames(const std::string& dir, Frames* frames)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".png") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
        int w = 0, h = 0, channels = 0;
        unsigned char* rgb = stbi_load(path.c_str(), &w, &h, &channels, 3);
        if (!rgb) return fprintf(stderr, "cannot read %s\n", path.c_str()), false;
        if (frames->rgba.empty()) frames->width = w, frames->height = h;
        if (w != frames->width || h != frames->height) return fprintf(stderr, "%s: another size\n", path.c_str()), false;
        std::vector<uint8_t> picture((size_t)w * h * 4);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const unsigned char* in = rgb + ((size_t)(h - 1 - y) * w + x) * 3;
                uint8_t* out = picture.data() + ((size_t)y * w + x) * 4;
                out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
            }
        stbi_image_free(rgb);
        frames->rgba.push_back(std::move(picture));
    }
    return !frames->rgba.empty() || (fprintf(stderr, "no PNG in %s\n", dir.c_str()), false);
}

// Encodes every frame with preset into path; CPU seconds of this thread, or
// a negative number on failure.
double EncodeAll(const Frames& frames, const std::string& preset, const std::string& path)
{
    const int fps = 60;
    std::string error;
    std::vector<int16_t> silence(44100 / fps * 2, 0);
    double start = ThreadCPU();
    Mp4Encoder* mp4 = Mp4Open(path, frames.width, frames.height, fps, preset, &error);
    bool ok = mp4 != nullptr;
    for (size_t i = 0; ok && i < frames.rgba.size(); i++)
        ok = Mp4AddFrame(mp4, frames.rgba[i].data(), silence.data(), (int)silence.size() / 2, &error);
    ok = ok && Mp4Finish(mp4, &error);
    Mp4Free(mp4);
    double seconds = ThreadCPU() - start;
    if (!ok) fprintf(stderr, "%s: %s\n", preset.c_str(), error.c_str());
    return ok ? seconds : -1.0;
}

long FileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (long)info.st_size : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 3;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "--rounds") {
        rounds = std::max(1, atoi(args[1].c_str()));
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) {
        fprintf(stderr, "usage: bench_capture_encode [--rounds N] FRAMES_DIR [PRESET ...]\n");
        return 2;
    }
    Frames frames;
    if (!LoadFrames(args[0], &frames)) return 1;
    std::vector<std::string> presets(args.begin() + 1, args.end());
    if (presets.empty()) presets = {"ultrafast", "superfast", "veryfast"};

    std::vector<std::vector<double>> seconds(presets.size());
    std::vector<long> sizes(presets.size(), -1);
    for (int r = 0; r < rounds; r++)
        for (size_t p = 0; p < presets.size(); p++) {
            std::string path = "/tmp/bench_capture_encode-" + presets[p] + ".mp4";
            double s = EncodeAll(frames, presets[p], path);
            if (s < 0) return 1;
            seconds[p].push_back(s);
            sizes[p] = FileSize(path);
            remove(path.c_str());
        }
    printf("%zu frames of %dx%d from %s, %d rounds\n", frames.rgba.size(), frames.width, frames.height,
           args[0].c_str(), rounds);
    for (size_t p = 0; p < presets.size(); p++) {
        std::sort(seconds[p].begin(), seconds[p].end());
        double median = seconds[p][seconds[p].size() / 2];
        printf("%-10s %7.2f ms CPU per frame (median), %9ld bytes\n", presets[p].c_str(),
               median * 1000.0 / (double)frames.rgba.size(), sizes[p]);
    }
    return 0;
}
