/*
 * Decodes a Theora file from start to end into a list of frames, and hashes pictures so that a
 * frame can be looked up by its content. Bytes go from the file through Ogg pages and packets into
 * the decoder, whose output is viewed as a YUVBuffer, hashed, and copied when wanted. HashPlanes
 * serves both the decoded frames and any other YUVBuffer, so equal visible pixels give equal
 * hashes whatever the strides.
 */
#include "tests/support/theora_frames.h"

#include <fstream>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

namespace {

void HashBytes(uint64_t* h, const unsigned char* p, int n)
{
    for (int i = 0; i < n; i++) {
        *h ^= p[i];
        *h *= 1099511628211ull;
    }
}

// Drops the padding between rows: with w 4 and stride 6, row 2 is read at offset 12 and written at
// offset 8.
void PackPlane(std::vector<unsigned char>* out, const unsigned char* p, int w, int h, int stride)
{
    out->resize((size_t)w * h);
    for (int row = 0; row < h; row++)
        std::copy(p + (long)row * stride, p + (long)row * stride + w, out->begin() + (long)row * w);
}

// Copies no pixels: the result points into the decoder's own memory, so it must be used before the
// next packet is decoded. Both chroma planes take their size and stride from plane 1.
YUVBuffer AsYUVBuffer(th_ycbcr_buffer b)
{
    return {b[0].width, b[0].height, b[0].stride, b[1].width, b[1].height, b[1].stride,
            b[0].data, b[1].data, b[2].data};
}

}  // namespace

uint64_t HashPlanes(const YUVBuffer& b)
{
    uint64_t h = 14695981039346656037ull;
    for (int row = 0; row < b.y_height; row++) HashBytes(&h, b.y + (long)row * b.y_stride, b.y_width);
    for (int row = 0; row < b.uv_height; row++) HashBytes(&h, b.u + (long)row * b.uv_stride, b.uv_width);
    for (int row = 0; row < b.uv_height; row++) HashBytes(&h, b.v + (long)row * b.uv_stride, b.uv_width);
    return h;
}

// Identical pictures share a hash, so the lowest matching index is returned.
int FindDecodedFrame(const std::vector<DecodedFrame>& frames, uint64_t hash)
{
    for (size_t i = 0; i < frames.size(); i++)
        if (frames[i].hash == hash) return (int)i;
    return -1;
}

void CopyPlanes(const YUVBuffer& b, DecodedFrame* out)
{
    PackPlane(&out->y, b.y, b.y_width, b.y_height, b.y_stride);
    PackPlane(&out->u, b.u, b.uv_width, b.uv_height, b.uv_stride);
    PackPlane(&out->v, b.v, b.uv_width, b.uv_height, b.uv_stride);
    out->hash = HashPlanes(b);
}

std::vector<DecodedFrame> DecodeTheoraFrames(const std::string& path, const std::function<bool(int)>& keep)
{
    std::vector<DecodedFrame> frames;
    std::ifstream file(path, std::ios::binary);
    if (!file) return frames;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    bool have_stream = false;
    th_info info;
    th_comment comment;
    th_info_init(&info);
    th_comment_init(&comment);
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    ogg_page page;
    ogg_packet packet;
    bool more = true;
    while (more) {
        char* buffer = ogg_sync_buffer(&sync, 4096);
        file.read(buffer, 4096);
        ogg_sync_wrote(&sync, (long)file.gcount());
        // A read of zero bytes ends the loop, but only after the pages still buffered are drained.
        more = file.gcount() > 0;
        while (ogg_sync_pageout(&sync, &page) > 0) {
            if (!have_stream) {
                // The Theora stream is the one whose first packet is a Theora header.
                if (!ogg_page_bos(&page)) continue;
                ogg_stream_init(&stream, ogg_page_serialno(&page));
                ogg_stream_pagein(&stream, &page);
                if (ogg_stream_packetout(&stream, &packet) == 1 &&
                    th_decode_headerin(&info, &comment, &setup, &packet) > 0) {
                    have_stream = true;
                } else {
                    // Another codec's stream is dropped here so that the next first page can
                    // initialise the state afresh.
                    ogg_stream_clear(&stream);
                }
                continue;
            }
            // Pages with another serial number are rejected here, which keeps interleaved streams
            // such as audio out.
            if (ogg_stream_pagein(&stream, &page) != 0) continue;
            while (ogg_stream_packetout(&stream, &packet) > 0) {
                if (!decoder) {
                    // Zero means the first video packet, not a header, so that same packet goes on
                    // to be decoded below.
                    if (th_decode_headerin(&info, &comment, &setup, &packet) > 0) continue;
                    decoder = th_decode_alloc(&info, setup);
                    if (!decoder) break;
                    int level = 0;
                    th_decode_ctl(decoder, TH_DECCTL_GET_PPLEVEL_MAX, &level, sizeof(level));
                    th_decode_ctl(decoder, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
                }
                DecodedFrame frame;
                frame.keyframe = th_packet_iskeyframe(&packet) == 1;
                // A packet that fails adds no frame, so later indexes, and the number given to
                // keep, count decoded frames only.
                if (th_decode_packetin(decoder, &packet, nullptr) < 0) continue;
                th_ycbcr_buffer out;
                th_decode_ycbcr_out(decoder, out);
                YUVBuffer planes = AsYUVBuffer(out);
                if (!keep || keep((int)frames.size())) CopyPlanes(planes, &frame);
                // Set here too because CopyPlanes, which also hashes, is skipped for frames that
                // are not kept.
                frame.hash = HashPlanes(planes);
                frames.push_back(std::move(frame));
            }
        }
    }
    if (decoder) th_decode_free(decoder);
    th_setup_free(setup);
    th_comment_clear(&comment);
    th_info_clear(&info);
    if (have_stream) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return frames;
}
