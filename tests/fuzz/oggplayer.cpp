// libFuzzer target: the Ogg Theora player on arbitrary files, from open
// through the header parsing to the decoding of every packet.
//
// Ogg pages carry a checksum, and a page whose checksum is wrong never
// reaches the player: a bit flip inside a page would only test the page
// synchroniser. So every complete page found in the input gets its checksum
// recomputed before the file is written; flipped bits then reach the header
// parser and the decoder, and cut or shifted pages still look cut or shifted.
//
// Each input is played twice, on this thread and without waiting for a
// clock, so that a run is deterministic and takes milliseconds (within the
// budgets below):
//   1. frame by frame with the play clock stopped at 0, so every decoded
//      frame is on time, and each one is read back with video_read (the
//      reader's lock, the plane geometry and the colour conversion);
//   2. opened again and played to the end by the decoding loop itself, with
//      a clock so fast that every frame is late: each one is decoded and
//      dropped, and the post-processing level steps down on the way;
//   3. then seeks, to the start, past the end and in between, each stopped
//      at once: the page index of the damaged file, and the reading and
//      decoding from the keyframe it points to (the decoding thread the
//      seek starts is stopped before it decodes much).
// A failed open must report nothing opened.
//
// Seeds: small clips from the clip writer (tools/make_fuzz_seeds).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "oggplayer/oggplayer.h"
#include "oggplayer/oggplayer_imp.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Work per input. Decoding costs about the same for every pixel of the
// coded frame, and a few kilobytes of input can hold thousands of tiny
// packets for a frame of up to 4096 x 4096 pixels, so the passes are bounded:
//   - pass 1 reads frames until kPixelsDecoded pixels are decoded (at least
//     one frame), and only on frames up to kLargestFrameRead pixels; larger
//     ones are just opened;
//   - pass 2 runs only on frames up to kLargestFramePlayed pixels, the size
//     of the seeds.
// Larger frames take no other paths through the player, only longer ones.
const long kPixelsDecoded = 1L << 23;
const long kLargestFrameRead = 1L << 20;
const long kLargestFramePlayed = 2048;

uint32_t crc_table[256];

void MakeCrcTable()
{
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t r = i << 24;
        for (int k = 0; k < 8; k++) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
        crc_table[i] = r;
    }
}

// Recomputes the checksum of every complete page in place: a page starts
// with "OggS", its header is 27 bytes plus one lacing value per segment, and
// its body is as long as the lacing values add up to.
void RepairPageChecksums(std::vector<uint8_t>& file)
{
    const size_t size = file.size();
    size_t at = 0;
    while (at + 27 <= size) {
        uint8_t* p = &file[at];
        if (p[0] != 'O' || p[1] != 'g' || p[2] != 'g' || p[3] != 'S') {
            at++;
            continue;
        }
        size_t segments = p[26];
        size_t header = 27 + segments;
        if (at + header > size) break;
        size_t body = 0;
        for (size_t i = 0; i < segments; i++) body += p[27 + i];
        if (at + header + body > size) {
            at++;
            continue;
        }
        p[22] = p[23] = p[24] = p[25] = 0;
        uint32_t crc = 0;
        for (size_t i = 0; i < header + body; i++) crc = (crc << 8) ^ crc_table[((crc >> 24) & 0xff) ^ p[i]];
        p[22] = (uint8_t)crc;
        p[23] = (uint8_t)(crc >> 8);
        p[24] = (uint8_t)(crc >> 16);
        p[25] = (uint8_t)(crc >> 24);
        at += header + body;
    }
}

void Expect(bool ok, const char* what)
{
    if (ok) return;
    fprintf(stderr, "oggplayer: %s\n", what);
    abort();
}

// Pass 1: decodes frame by frame as the decoding loop would, with video time
// held at 0, and reads every frame made ready.
void DecodeFrameByFrame(OggPlayer& player)
{
    auto* imp = OggPlayerInspect::imp(player);
    const long pixels = (long)player.width() * player.height();
    if (pixels > kLargestFrameRead) return;
    const long frames = pixels > 0 ? std::max(1L, kPixelsDecoded / pixels) : 1;
    std::vector<char> image((size_t)pixels * 4);

    imp->clock_rate = 0.0;
    imp->is_playing = true;   // as play() sets it, without the thread
    for (long read = 0; read < frames;) {
        if (!imp->decode_video()) {   // a frame is ready
            Expect(player.video_read(image.data(), 0), "a ready frame could not be read");
            imp->frame_ready = false;   // its time is over: on to the next
            read++;
            continue;
        }
        if (!imp->file.is_open()) break;   // read to the end, every packet decoded
        imp->buffer_data();
        while (ogg_sync_pageout(&imp->sync, &imp->page) > 0) imp->queue_page(&imp->page);
    }
    imp->is_playing = false;
}

// Pass 2: the decoding loop itself, run here instead of on its thread, with
// every frame late.
void PlayToTheEnd(OggPlayer& player)
{
    auto* imp = OggPlayerInspect::imp(player);
    if ((long)player.width() * player.height() > kLargestFramePlayed) return;
    imp->clock_rate = 1e300;
    imp->is_playing = true;
    imp->play_loop();
    Expect(!imp->is_playing && !imp->opened, "the decoding loop ended without releasing the stream");
}

// Pass 3: seeks on the stream that pass 2 played to its end, so each one
// opens the file again.
void SeekAround(OggPlayer& player)
{
    if ((long)player.width() * player.height() > kLargestFramePlayed) return;
    for (double t : {0.5, 0.0, 1e9, 0.1}) {
        player.seek(t);
        player.close();
    }
    player.rewind();
    Expect(!player.playing(), "a rewound player plays");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitFuzzInput("ogg");
    MakeCrcTable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> file(data, data + size);
    RepairPageChecksums(file);
    const char* path = WriteFuzzInput(file.data(), file.size());

    OggPlayer player(path, AF_S16LSB, 2, 44100, VF_BGRA);
    if (player.fail()) {
        Expect(player.width() == 0 && player.height() == 0, "a failed open reports a frame size");
        Expect(!player.playing(), "a failed open plays");
        return 0;
    }
    DecodeFrameByFrame(player);
    player.open(path, AF_S16LSB, 2, 44100, VF_BGRA);
    Expect(!player.fail(), "the same file failed to open a second time");
    PlayToTheEnd(player);
    SeekAround(player);
    return 0;
}
