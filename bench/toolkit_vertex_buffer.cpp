// The console's per-frame buffer work: clear the vertex buffer, push 2000
// glyph quads (4 vertices of 9 floats, 6 indices each) and upload it, as the
// render setup does before the draw. The upload uses sub-data updates since
// the size is the same every frame. Rows for the rebuild alone and the upload
// alone show where the time goes. Needs a GL context: run under xvfb-run with
// LIBGL_ALWAYS_SOFTWARE=1.
#include "toolkit/vertex-buffer.h"

#include "tests/support/glcontext.h"

#include <benchmark/benchmark.h>

namespace {

struct Vertex {
    float x, y, z, s, t, r, g, b, a;
};

const int kQuads = 2000;

void Rebuild(vertex_buffer_t* vb)
{
    static const GLuint indices[6] = {0, 1, 2, 0, 2, 3};
    vertex_buffer_clear(vb);
    for (int i = 0; i < kQuads; ++i) {
        const float x0 = (float)(i % 80) * 8, y0 = (float)(i / 80) * 14, x1 = x0 + 7, y1 = y0 - 13;
        const Vertex quad[4] = {{x0, y0, 0, 0.1f, 0.2f, 0.35f, 0.55f, 0.35f, 0.7f},
                                {x0, y1, 0, 0.1f, 0.3f, 0.35f, 0.55f, 0.35f, 0.7f},
                                {x1, y1, 0, 0.2f, 0.3f, 0.35f, 0.55f, 0.35f, 0.7f},
                                {x1, y0, 0, 0.2f, 0.2f, 0.35f, 0.55f, 0.35f, 0.7f}};
        vertex_buffer_push_back(vb, quad, 4, indices, 6);
    }
}

void Upload(vertex_buffer_t* vb)
{
    vertex_buffer_render_setup(vb, GL_TRIANGLES);
    vertex_buffer_render_finish(vb);
    glFinish();  // the upload is done when the driver has the data
}

void BM_RebuildAndUpload2000Quads(benchmark::State& state)
{
    vertex_buffer_t* vb = vertex_buffer_new("vertex:3f,tex_coord:2f,color:4f");
    Rebuild(vb);
    Upload(vb);  // the first frame specifies the storage
    for (auto _ : state) {
        Rebuild(vb);
        Upload(vb);
    }
    vertex_buffer_delete(vb);
}
BENCHMARK(BM_RebuildAndUpload2000Quads)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Rebuild2000Quads(benchmark::State& state)
{
    vertex_buffer_t* vb = vertex_buffer_new("vertex:3f,tex_coord:2f,color:4f");
    for (auto _ : state) Rebuild(vb);
    vertex_buffer_delete(vb);
}
BENCHMARK(BM_Rebuild2000Quads)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Upload2000Quads(benchmark::State& state)
{
    vertex_buffer_t* vb = vertex_buffer_new("vertex:3f,tex_coord:2f,color:4f");
    Rebuild(vb);
    Upload(vb);
    for (auto _ : state) {
        vb->state = 1;
        Upload(vb);
    }
    vertex_buffer_delete(vb);
}
BENCHMARK(BM_Upload2000Quads)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!CreateTestGLContext(64, 64)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
