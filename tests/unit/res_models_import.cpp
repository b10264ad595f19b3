// Model import's fatal paths, each in a child process: the exact progress
// line and its ending, and exit status 1. No GL is needed: every case ends
// before a texture would be made.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "engine/models/models.h"
#include "tests/fixtures/res_scenes.h"

namespace {

using namespace res_scenes;

struct ImportDeathTest : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        char name[] = "/tmp/res_importXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    void TearDown() override { (void)system(("rm -rf '" + dir + "'").c_str()); }

    std::string WriteFile(const std::string& name, const std::string& content)
    {
        std::string path = dir + "/" + name;
        FILE* f = fopen(path.c_str(), "wb");
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
        return path;
    }

    // A valid one-triangle model.
    std::string Triangle()
    {
        return WriteFile("triangle.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    }

    // A valid model of one quad, which the import makes two triangles.
    std::string QuadFile()
    {
        return WriteFile("quad.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n");
    }
};

// The log line goes to standard output; the death-test matcher reads standard
// error, so the child sends the one to the other.
void ToStderr()
{
    fflush(stdout);
    dup2(2, 1);
}

std::string Opening(const std::string& path)
{
    return "--- VORNAK ENGINE: Import3DFromFile\\(\"" + path + "\"\\)";
}

TEST_F(ImportDeathTest, MissingFile)
{
    std::string path = dir + "/nothing.obj";
    EXPECT_EXIT({ ToStderr(); Import3DFromFile(path); }, ::testing::ExitedWithCode(1),
                "^" + Opening(path) + " could not open file " + path + "\n$");
}

// Files that open but that Assimp cannot read: the fixed line, then Assimp's
// own reason on a line of its own.
TEST_F(ImportDeathTest, UnreadableFiles)
{
    const std::string paths[] = {
        WriteFile("noise.xyz", std::string("\x01\x02\x03 no model here \xff", 20)),
        WriteFile("empty.3ds", ""),
        WriteFile("short.3ds", "MM\x10"),
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EXIT({ ToStderr(); Import3DFromFile(path); }, ::testing::ExitedWithCode(1),
                    "^" + Opening(path) + " import failed " + path + "\n\t[^\n]+\n$");
    }
}

TEST_F(ImportDeathTest, EmbeddedTextures)
{
    aiMaterial* material = new aiMaterial;
    AddTexture(material, "*0");
    aiScene* scene = Scene({Quad(0, 0, 1, 1)}, {material}, Node("root", {0}));
    scene->mNumTextures = 1;
    scene->mTextures = new aiTexture*[1]{EmbeddedPng()};
    std::string path = dir + "/embedded.glb";
    ASSERT_TRUE(Export(scene, "glb2", path));
    delete scene;

    EXPECT_EXIT(
        {
            ToStderr();
            LoadGLTextures(Import3DFromFile(path));
        },
        ::testing::ExitedWithCode(1),
        "^" + Opening(path) + " success\nERROR: support for meshes with embedded textures is not implemented\n$");
}

// Each model keeps its importer for good, so a fourth import has none left.
TEST_F(ImportDeathTest, FourthImportFindsNoImporter)
{
    std::string path = Triangle();
    std::string ok = Opening(path) + " success\n";
    EXPECT_EXIT(
        {
            ToStderr();
            kolmedeeindex = 0;  // the child starts from an empty pool whatever ran before
            for (int i = 0; i < 4; i++) Import3DFromFile(path);
        },
        ::testing::ExitedWithCode(1), "^" + ok + ok + ok + Opening(path) + " no free importer for " + path + "\n$");
}

// The path of a successful import, for contrast: the scene comes back, the
// pool moves on, and Assimp's post-processing made triangles with normals.
TEST_F(ImportDeathTest, SuccessLogsOneLine)
{
    std::string path = Triangle();
    testing::internal::CaptureStdout();
    aiScene* scene = Import3DFromFile(path);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "--- VORNAK ENGINE: Import3DFromFile(\"" + path + "\") success\n");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene, importer[0].GetScene());
    EXPECT_EQ(kolmedeeindex, 1);
    ASSERT_EQ(scene->mNumMeshes, 1u);
    EXPECT_NE(scene->mMeshes[0]->mNormals, nullptr);
    EXPECT_EQ(scene->mMeshes[0]->mFaces[0].mNumIndices, 3u);
}

// Reading ahead changes when Assimp parses, nothing else: the imports log the
// same lines in the same order, each model lands in its own importer, and an
// importer that read another file ahead is read again with the file asked
// for. Each case runs in a child, with an empty pool and the read-ahead
// started there; the child exits 0 when the scenes are right.
TEST_F(ImportDeathTest, ReadAheadKeepsWhatTheImportsGive)
{
    std::string triangle = Triangle(), quad = QuadFile();
    std::string ok_triangle = Opening(triangle) + " success\n", ok_quad = Opening(quad) + " success\n";
    struct Case {
        const char* name;
        std::vector<std::string> ahead;  // read ahead, in this order
    } cases[] = {
        {"both ahead", {triangle, quad}},
        {"only the first ahead", {triangle}},
        {"the wrong file ahead", {quad, triangle}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                ToStderr();
                kolmedeeindex = 0;
                std::vector<const char*> paths;
                for (const std::string& path : c.ahead) paths.push_back(path.c_str());
                StartModelReadAhead(paths.data(), (int)paths.size());
                aiScene* first = Import3DFromFile(triangle);
                aiScene* second = Import3DFromFile(quad);
                StopModelReadAhead();
                bool right = first == importer[0].GetScene() && second == importer[1].GetScene() &&
                             first->mNumMeshes == 1 && first->mMeshes[0]->mNumFaces == 1 &&
                             second->mNumMeshes == 1 && second->mMeshes[0]->mNumFaces == 2 && kolmedeeindex == 2;
                exit(right ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "^" + ok_triangle + ok_quad + "$");
    }
}

// A file read ahead that Assimp cannot read fails its import as before.
TEST_F(ImportDeathTest, ReadAheadFailureEndsTheImport)
{
    std::string path = WriteFile("short.3ds", "MM\x10");
    EXPECT_EXIT(
        {
            ToStderr();
            kolmedeeindex = 0;
            const char* paths[] = {path.c_str()};
            StartModelReadAhead(paths, 1);
            Import3DFromFile(path);
        },
        ::testing::ExitedWithCode(1), "^" + Opening(path) + " import failed " + path + "\n\t[^\n]+\n$");
}

}  // namespace
