// recursive_render of a 20 000-triangle model, frame after frame, lit and
// textured the way the capsule pass draws (depth test, two lights, 640 x 360
// window). The model, a torus of 100 x 100 quads split in triangles, is
// written with Assimp's exporter and imported with the show's import flags.
//
//   BM_RecursiveRender        one frame: clear, draw, glFinish (Mesa's
//                             software renderer rasterises on worker threads)
//   BM_RecursiveRenderSubmit  the call alone: the immediate-mode submission
//                             and material work on this thread, no finish
//
// Run: xvfb-run -a -s "-screen 0 1280x720x24" build/bench/bench_res_render
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <GL/glu.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include "engine/models/models.h"
#include "tests/support/glcontext.h"

namespace {

// Quads per direction. The vertex grid needs one more row and column than this, because the seam's
// vertices are stored twice.
const int RINGS = 100, SIDES = 100;  // 2 x 100 x 100 = 20 000 triangles

// Builds the scene by hand for the exporter. The caller owns the result: deleting the scene frees
// the mesh, material, node and their arrays, so even one-element arrays come from new[].
aiScene* Torus()
{
    aiMesh* mesh = new aiMesh;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = (RINGS + 1) * (SIDES + 1);
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    mesh->mNormals = new aiVector3D[mesh->mNumVertices];
    mesh->mTextureCoords[0] = new aiVector3D[mesh->mNumVertices];
    mesh->mNumUVComponents[0] = 2;
    // Both loops run through the end value, so the last ring and side repeat the first one's
    // positions with texture coordinate 1 instead of 0. Without them the last quads would run the
    // texture backwards to 0.
    for (int r = 0; r <= RINGS; r++)
        for (int s = 0; s <= SIDES; s++) {
            float u = 2 * (float)M_PI * r / RINGS, v = 2 * (float)M_PI * s / SIDES;
            // Row-major index: r = 1, s = 0 gives 101, and the last vertex, r = s = 100, gives
            // 10200 of 10201.
            unsigned i = r * (SIDES + 1) + s;
            // The tube has radius 1 and its centre circle radius 3, so the model reaches 4 units
            // from the origin.
            mesh->mVertices[i] = aiVector3D((3 + std::cos(v)) * std::cos(u), std::sin(v), (3 + std::cos(v)) * std::sin(u));
            mesh->mNormals[i] = aiVector3D(std::cos(v) * std::cos(u), std::sin(v), std::cos(v) * std::sin(u));
            // The casts keep the division from truncating to 0 for every r below RINGS.
            mesh->mTextureCoords[0][i] = aiVector3D((float)r / RINGS, (float)s / SIDES, 0);
        }
    mesh->mNumFaces = 2 * RINGS * SIDES;
    mesh->mFaces = new aiFace[mesh->mNumFaces];
    unsigned f = 0;
    for (int r = 0; r < RINGS; r++)
        for (int s = 0; s < SIDES; s++) {
            // a and b are neighbours on adjacent rings. The first quad has a = 0, b = 101 and
            // gives triangles 0, 101, 1 and 1, 101, 102, which share the diagonal and wind the
            // same way.
            unsigned a = r * (SIDES + 1) + s, b = a + SIDES + 1;
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f++].mIndices = new unsigned[3]{a, b, a + 1};
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f++].mIndices = new unsigned[3]{a + 1, b, b + 1};
        }
    aiScene* scene = new aiScene;
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh*[1]{mesh};
    scene->mNumMaterials = 1;
    aiMaterial* material = new aiMaterial;
    aiColor3D diffuse(0.8f, 0.5f, 0.3f), specular(1, 1, 1);
    float shininess = 20, strength = 1;
    material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    material->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    material->AddProperty(&shininess, 1, AI_MATKEY_SHININESS);
    material->AddProperty(&strength, 1, AI_MATKEY_SHININESS_STRENGTH);
    scene->mMaterials = new aiMaterial*[1]{material};
    scene->mRootNode = new aiNode("torus");
    scene->mRootNode->mNumMeshes = 1;
    scene->mRootNode->mMeshes = new unsigned[1]{0};
    return scene;
}

// Stays null until SetUp has exported the torus; both benchmarks then share it.
const aiScene* model = nullptr;

bool SetUp()
{
    // The library may call a benchmark function several times while it settles on an iteration
    // count, so later calls reuse the context, model and state.
    if (model) return true;
    // The context has to exist before LoadGLTextures and the state calls below.
    if (!CreateTestGLContext(640, 360)) return false;
    aiScene* torus = Torus();
    std::string path = "/tmp/bench_res_render_torus.obj";
    Assimp::Exporter exporter;
    bool written = exporter.Export(torus, "obj", path) == aiReturn_SUCCESS;
    delete torus;
    if (!written) return false;
    model = Import3DFromFile(path);
    LoadGLTextures(model);

    glViewport(0, 0, 640, 360);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(65.0, 640.0 / 360.0, 0.001, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_NORMALIZE);
    return true;
}

// Counts the imported meshes, so the reported figure is what the importer produced. Needs a
// successful SetUp, since it dereferences model.
unsigned Triangles()
{
    unsigned n = 0;
    for (unsigned m = 0; m < model->mNumMeshes; m++) n += model->mMeshes[m]->mNumFaces;
    return n;
}

// Relies on SetUp leaving the modelview matrix selected. The model spins about its own centre, 12
// units away, so its depth stays between 8 and 16.
void Frame(int i)
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslatef(0, 0, -12);
    // The angle follows the frame number, so a full turn takes about 514 frames and every run
    // starts from the same pose.
    glRotatef(0.7f * i, 1, 0.3f, 0);
    recursive_render(model, model->mRootNode, 1.0f);
}

void BM_RecursiveRender(benchmark::State& state)
{
    if (!SetUp()) {
        state.SkipWithError("no GL context or model");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        Frame(i++);
        // Waits for the rendering, so its cost lands in this iteration.
        glFinish();
    }
    state.counters["triangles"] = Triangles();
    state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
// Wall time, because the calling thread's CPU time would miss the worker threads; the frames/s
// rate is divided by it too.
BENCHMARK(BM_RecursiveRender)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecursiveRenderSubmit(benchmark::State& state)
{
    if (!SetUp()) {
        state.SkipWithError("no GL context or model");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        Frame(i++);
        // The queued rendering is drained off the clock, so that it doesn't pile up and slow the
        // next iteration's submission.
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["triangles"] = Triangles();
}
BENCHMARK(BM_RecursiveRenderSubmit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
