#include "engine/models/models.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <assimp/postprocess.h>

#include "engine/image.h"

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

    const aiScene* scene = importer[kolmedeeindex].ReadFile(pFile, IMPORT_FLAGS);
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
