// Writes the seed corpora of two fuzzers (tests/fuzz/): tiny Theora clips for
// the player and key sequences for the console. The seeds are committed; run
// this only to remake them, from the repository root:
//
//     build/tools/make_fuzz_seeds tests/fuzz/corpus
//
// Clips are kept to a few frames at 32 x 32 or so, so that an input is a few
// kilobytes and the fuzzer's runs stay fast.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/lib/theora_clip.h"

namespace fs = std::filesystem;

static bool WriteClips(const fs::path& dir)
{
    struct Clip {
        const char* name;
        int frame_width, frame_height, picture_width, picture_height, picture_x, picture_y;
        ClipChroma chroma;
        int frames, keyframe_interval;
        bool vorbis;
    } clips[] = {
        {"420-32x32.ogg", 32, 32, 0, 0, 0, 0, CLIP_420, 4, 64, false},
        {"422-offsets.ogg", 48, 32, 33, 19, 5, 3, CLIP_422, 3, 2, false},
        {"444-16x16.ogg", 16, 16, 0, 0, 0, 0, CLIP_444, 3, 1, false},
        {"420-vorbis.ogg", 32, 32, 0, 0, 0, 0, CLIP_420, 2, 64, true},
    };
    for (const Clip& c : clips) {
        ClipParams params;
        params.frame_width = c.frame_width;
        params.frame_height = c.frame_height;
        params.picture_width = c.picture_width;
        params.picture_height = c.picture_height;
        params.picture_x = c.picture_x;
        params.picture_y = c.picture_y;
        params.chroma = c.chroma;
        params.frames = c.frames;
        params.keyframe_interval = c.keyframe_interval;
        params.vorbis = c.vorbis;
        params.quality = 20;   // small packets
        std::string path = (dir / c.name).string();
        ClipResult result = WriteTheoraClip(path, params);
        if (!result.ok) {
            fprintf(stderr, "make_fuzz_seeds: %s: %s\n", path.c_str(), result.error.c_str());
            return false;
        }
        printf("make_fuzz_seeds: %s, %ld bytes\n", path.c_str(), result.total_bytes);
    }
    return true;
}

// Key bytes as the console's replay maps them: 1 home, 4 delete, 5 end,
// 8 backspace, 11 kill, 13 enter, 25 yank; the fuzzer adds 2 left, 6 right.
static bool WriteKeys(const fs::path& dir)
{
    struct Keys {
        const char* name;
        std::string bytes;
    } seeds[] = {
        {"line.keys", "ls -la\r"},
        {"edit.keys", "helo\x02\x02l\x05!\x01\x06\x04\x08x\r"},
        {"kill-yank.keys", "abcdef\x02\x02\x02\x0b\x19\x19\x01\x0b\x19\r"},
        {"full-line.keys", std::string(515, 'a') + "\x01" + "b\x05\x08" + "c\r"},
        {"long-yank.keys", std::string(300, 'k') + "\x01\x0b" + std::string(200, 'z') + "\x19\x19\x0b\r"},
    };
    for (const Keys& k : seeds) {
        std::string path = (dir / k.name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(k.bytes.data(), (std::streamsize)k.bytes.size());
        if (!out) {
            fprintf(stderr, "make_fuzz_seeds: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_fuzz_seeds CORPUS-DIR (e.g. tests/fuzz/corpus)\n");
        return 2;
    }
    fs::path root = argv[1];
    fs::create_directories(root / "oggplayer");
    fs::create_directories(root / "console_keys");
    return WriteClips(root / "oggplayer") && WriteKeys(root / "console_keys") ? 0 : 1;
}
