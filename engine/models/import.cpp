#include "engine/models/models.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <assimp/postprocess.h>

#include "engine/render/image.h"

aiScene* kapsule = nullptr;
aiScene* zandothree = nullptr;

std::map<std::string, unsigned int> textureIdMap;
Assimp::Importer importer[3];
int kolmedeeindex = 0;

static const int IMPORTER_COUNT = sizeof(importer) / sizeof(importer[0]);

// aiProcessPreset_TargetRealtime_Quality, spelled out: what the renderer
// relies on is triangulated faces and a normal on every vertex.
static const unsigned int IMPORT_FLAGS =
    aiProcess_CalcTangentSpace | aiProcess_JoinIdenticalVertices | aiProcess_Triangulate |
    aiProcess_GenSmoothNormals | aiProcess_SplitLargeMeshes | aiProcess_LimitBoneWeights |
    aiProcess_ImproveCacheLocality | aiProcess_RemoveRedundantMaterials | aiProcess_SortByPType |
    aiProcess_FindDegenerates | aiProcess_FindInvalidData | aiProcess_GenUVCoords;
static_assert(IMPORT_FLAGS == 0x79ACB, "the import flag set changed");

// Reading ahead: Assimp's ReadFile for the next importers of the pool, in
// order, on a worker thread. Entry i is read by importer[first + i].
struct ModelReadAhead {
    std::vector<std::string> paths;
    std::vector<const aiScene*> scenes;
    int first = 0;
    int done = 0;  // entries read so far
    std::mutex lock;
    std::condition_variable changed;
    std::thread worker;
};
static ModelReadAhead* read_ahead = nullptr;

static void ReadAhead(ModelReadAhead* r)
{
    for (size_t i = 0; i < r->paths.size(); i++) {
        const aiScene* scene = importer[r->first + i].ReadFile(r->paths[i], IMPORT_FLAGS);
        std::lock_guard<std::mutex> hold(r->lock);
        r->scenes[i] = scene;
        r->done = (int)i + 1;
        r->changed.notify_all();
    }
}

void StartModelReadAhead(const char* const* paths, int count)
{
    if (read_ahead) return;
    count = std::min(count, IMPORTER_COUNT - kolmedeeindex);
    if (count <= 0) return;
    ModelReadAhead* r = new ModelReadAhead;
    r->paths.assign(paths, paths + count);
    r->scenes.assign(count, nullptr);
    r->first = kolmedeeindex;
    r->worker = std::thread(ReadAhead, r);
    read_ahead = r;
    // Registered after the importers were built, so it runs before they are
    // destroyed: a process that ends during loading waits for the read in hand.
    static bool registered = false;
    if (!registered) atexit(StopModelReadAhead);
    registered = true;
}

void StopModelReadAhead()
{
    if (!read_ahead) return;
    read_ahead->worker.join();
    delete read_ahead;
    read_ahead = nullptr;
}

// The scene read ahead by importer[index] when it read pFile (waiting for it
// if it is still reading). False when there is no such read, or the importer
// read another file: then it is free for the caller to read pFile itself.
static bool TakeReadAhead(int index, const std::string& pFile, const aiScene** scene)
{
    ModelReadAhead* r = read_ahead;
    if (!r) return false;
    int i = index - r->first;
    if (i < 0 || i >= (int)r->paths.size()) return false;
    std::unique_lock<std::mutex> hold(r->lock);
    r->changed.wait(hold, [r, i] { return r->done > i; });
    if (r->paths[i] != pFile) return false;
    *scene = r->scenes[i];
    return true;
}

aiScene* Import3DFromFile(const std::string& pFile)
{
    printf("--- VORNAK ENGINE: Import3DFromFile(\"%s\")", pFile.c_str());

    // Only an existence and readability test; Assimp opens the file itself.
    std::ifstream probe(pFile.c_str(), std::ios::in);
    if (probe.fail()) {
        printf(" could not open file %s\n", pFile.c_str());
        exit(1);
    }
    probe.close();

    // Reusing an importer would free the scene it holds while it is still
    // drawn, so a full pool is an error, not a wrap-around.
    if (kolmedeeindex >= IMPORTER_COUNT) {
        printf(" no free importer for %s\n", pFile.c_str());
        exit(1);
    }

    const aiScene* scene = nullptr;
    if (!TakeReadAhead(kolmedeeindex, pFile, &scene)) scene = importer[kolmedeeindex].ReadFile(pFile, IMPORT_FLAGS);
    if (!scene) {
        printf(" import failed %s\n", pFile.c_str());
        fflush(stdout);  // keep the two lines in order when both streams share a file
        fprintf(stderr, "\t%s\n", importer[kolmedeeindex].GetErrorString());
        exit(1);
    }
    kolmedeeindex += 1;
    printf(" success\n");
    // The importer owns the scene; callers only read it.
    return const_cast<aiScene*>(scene);
}

int LoadGLTextures(const aiScene* scene)
{
    if (scene->mTextures && scene->mNumTextures > 0) {
        printf("ERROR: support for meshes with embedded textures is not implemented\n");
        exit(1);
    }
    for (unsigned int m = 0; m < scene->mNumMaterials; m++) {
        const aiMaterial* material = scene->mMaterials[m];
        aiString path;
        for (unsigned int t = 0; material->GetTexture(aiTextureType_DIFFUSE, t, &path) == aiReturn_SUCCESS; t++) {
            textureIdMap[path.data] = LoadTexture(path.data, 0);
        }
    }
    return 1;
}
