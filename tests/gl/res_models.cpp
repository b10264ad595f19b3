// Model drawing in a real context: the material rules read back from GL
// state, the node walk (scale at every level, one primitive per face, vertex
// colours), texture registration, and an OBJ+MTL and a 3DS model written
// with Assimp's exporter, imported and drawn.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/models/models.h"
#include "engine/render/image.h"
#include "tests/fixtures/res_scenes.h"
#include "tests/support/glcontext.h"

#include "tests/fixtures/res_stb_write.h"

namespace {

using namespace res_scenes;

// Drawing happens in a 64 x 64 corner of the window with an orthographic
// view of -8..8: 4 pixels per unit, unit coordinate u at pixel (u + 8) * 4.
const int VIEW = 64;

struct ModelTest : ::testing::Test {
    std::string dir;
    void SetUp() override
    {
        ASSERT_TRUE(CreateTestGLContext());
        char name[] = "/tmp/res_modelsXXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;

        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glUseProgram(0);
        glViewport(0, 0, VIEW, VIEW);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-8, 8, -8, 8, -50, 50);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        // What drawing a model may leave behind: vertex colours tracking
        // the material, wireframe, culling, two-sided lighting, a texture.
        glDisable(GL_COLOR_MATERIAL);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_CULL_FACE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glReadBuffer(GL_BACK);
    }
    void TearDown() override { (void)system(("rm -rf '" + dir + "'").c_str()); }
};

TestPixel At(float x, float y)
{
    return ReadTestPixel((int)((x + 8) * 4), (int)((y + 8) * 4));
}

bool Black(TestPixel p) { return p.r < 8 && p.g < 8 && p.b < 8; }

void ExpectColour(TestPixel p, int r, int g, int b, const char* where)
{
    EXPECT_NEAR(p.r, r, 3) << where;
    EXPECT_NEAR(p.g, g, 3) << where;
    EXPECT_NEAR(p.b, b, 3) << where;
}

std::vector<float> Material(GLenum parameter)
{
    std::vector<float> v(4);
    glGetMaterialfv(GL_FRONT, parameter, v.data());
    return v;
}

// --- apply_material -------------------------------------------------------

TEST_F(ModelTest, MaterialRules)
{
    GLuint registered = LoadTexture("", 0);  // 99999
    GLuint real = 0;
    glGenTextures(1, &real);
    glBindTexture(GL_TEXTURE_2D, real);
    textureIdMap["res/real.png"] = real;
    textureIdMap["res/none.png"] = registered;

    struct Case {
        const char* name;
        void (*build)(aiMaterial*);
        std::vector<float> diffuse, specular, ambient, emission;
        float shininess;
        GLint polygon_mode;
        bool cull;
    };
    const std::vector<float> d8 = {0.8f, 0.8f, 0.8f, 1}, a2 = {0.2f, 0.2f, 0.2f, 1}, black = {0, 0, 0, 1},
                             none = {0, 0, 0, 0};
    const Case cases[] = {
        {"no keys: every default, no highlight", [](aiMaterial*) {}, d8, none, a2, black, 0, GL_FILL, false},
        {"all colours, shininess with strength",
         [](aiMaterial* m) {
             aiColor4D d(0.1f, 0.2f, 0.3f, 0.4f), s(0.5f, 0.6f, 0.7f, 1), a(0.3f, 0.1f, 0, 1), e(0, 0.25f, 0, 1);
             m->AddProperty(&d, 1, AI_MATKEY_COLOR_DIFFUSE);
             m->AddProperty(&s, 1, AI_MATKEY_COLOR_SPECULAR);
             m->AddProperty(&a, 1, AI_MATKEY_COLOR_AMBIENT);
             m->AddProperty(&e, 1, AI_MATKEY_COLOR_EMISSIVE);
             float shininess = 10, strength = 2.5f;
             m->AddProperty(&shininess, 1, AI_MATKEY_SHININESS);
             m->AddProperty(&strength, 1, AI_MATKEY_SHININESS_STRENGTH);
         },
         {0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 1}, {0.3f, 0.1f, 0, 1}, {0, 0.25f, 0, 1}, 25, GL_FILL, false},
        {"shininess without strength drops the highlight",
         [](aiMaterial* m) {
             aiColor3D s(1, 1, 1);
             m->AddProperty(&s, 1, AI_MATKEY_COLOR_SPECULAR);
             float shininess = 40;
             m->AddProperty(&shininess, 1, AI_MATKEY_SHININESS);
         },
         d8, none, a2, black, 0, GL_FILL, false},
        {"an exponent beyond GL's range is clamped",
         [](aiMaterial* m) {
             float shininess = 500, strength = 1;
             m->AddProperty(&shininess, 1, AI_MATKEY_SHININESS);
             m->AddProperty(&strength, 1, AI_MATKEY_SHININESS_STRENGTH);
         },
         d8, black, a2, black, 128, GL_FILL, false},
        {"wireframe",
         [](aiMaterial* m) { int one = 1; m->AddProperty(&one, 1, AI_MATKEY_ENABLE_WIREFRAME); },
         d8, none, a2, black, 0, GL_LINE, false},
        {"wireframe 0",
         [](aiMaterial* m) { int zero = 0; m->AddProperty(&zero, 1, AI_MATKEY_ENABLE_WIREFRAME); },
         d8, none, a2, black, 0, GL_FILL, false},
        {"two-sided culls",
         [](aiMaterial* m) { int one = 1; m->AddProperty(&one, 1, AI_MATKEY_TWOSIDED); },
         d8, none, a2, black, 0, GL_FILL, true},
        {"two-sided 0 does not",
         [](aiMaterial* m) { int zero = 0; m->AddProperty(&zero, 1, AI_MATKEY_TWOSIDED); },
         d8, none, a2, black, 0, GL_FILL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The opposite of what each case expects, so every setting must be made.
        glPolygonMode(GL_FRONT_AND_BACK, c.polygon_mode == GL_LINE ? GL_FILL : GL_LINE);
        if (c.cull) glDisable(GL_CULL_FACE); else glEnable(GL_CULL_FACE);
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 77);
        float junk[4] = {0.9f, 0.9f, 0.9f, 0.9f};
        for (GLenum p : {GL_DIFFUSE, GL_SPECULAR, GL_AMBIENT, GL_EMISSION}) glMaterialfv(GL_FRONT_AND_BACK, p, junk);

        aiMaterial material;
        c.build(&material);
        apply_material(&material);
        for (int k = 0; k < 4; k++) {
            EXPECT_NEAR(Material(GL_DIFFUSE)[k], c.diffuse[k], 1e-6) << k;
            EXPECT_NEAR(Material(GL_SPECULAR)[k], c.specular[k], 1e-6) << k;
            EXPECT_NEAR(Material(GL_AMBIENT)[k], c.ambient[k], 1e-6) << k;
            EXPECT_NEAR(Material(GL_EMISSION)[k], c.emission[k], 1e-6) << k;
        }
        float back_diffuse[4];
        glGetMaterialfv(GL_BACK, GL_DIFFUSE, back_diffuse);
        EXPECT_FLOAT_EQ(back_diffuse[0], c.diffuse[0]) << "both faces";
        EXPECT_FLOAT_EQ(Material(GL_SHININESS)[0], c.shininess);
        GLint modes[2];
        glGetIntegerv(GL_POLYGON_MODE, modes);
        EXPECT_EQ(modes[0], c.polygon_mode);
        EXPECT_EQ(modes[1], c.polygon_mode);
        EXPECT_EQ((bool)glIsEnabled(GL_CULL_FACE), c.cull);
    }

    // Texture binding: a registered texture is bound; "no image", or a path
    // never registered, leaves the binding alone.
    struct TextureCase { const char* path; GLuint expected; };
    GLuint other = 0;
    glGenTextures(1, &other);
    const TextureCase textures[] = {{"res/real.png", real}, {"res/none.png", other}, {"res/unknown.png", other}};
    for (const TextureCase& t : textures) {
        SCOPED_TRACE(t.path);
        glBindTexture(GL_TEXTURE_2D, other);
        aiMaterial material;
        AddTexture(&material, t.path);
        apply_material(&material);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ((GLuint)bound, t.expected);
    }
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glDisable(GL_CULL_FACE);
}

// --- LoadGLTextures ---------------------------------------------------------

TEST_F(ModelTest, DiffuseTexturesAreRegisteredByPath)
{
    std::string a = dir + "/a.png", b = dir + "/b.png";
    unsigned char px[4] = {10, 20, 30, 255};
    ASSERT_TRUE(stbi_write_png(a.c_str(), 1, 1, 4, px, 4));
    ASSERT_TRUE(stbi_write_png(b.c_str(), 1, 1, 4, px, 4));

    aiMaterial* two = new aiMaterial;  // two diffuse textures: both registered
    AddTexture(two, a, 0);
    AddTexture(two, b, 1);
    aiMaterial* same = new aiMaterial;  // the same path again: one entry, the later load
    AddTexture(same, a);
    aiMaterial* plain = new aiMaterial;  // no diffuse texture (a normal map only): nothing
    aiString normal_map(dir + "/normals.png");
    plain->AddProperty(&normal_map, AI_MATKEY_TEXTURE_NORMALS(0));
    aiMaterial* empty = new aiMaterial;  // an empty path: "no image"
    AddTexture(empty, "");
    aiScene* scene = Scene({}, {two, same, plain, empty}, Node("root", {}));

    textureIdMap.clear();
    EXPECT_EQ(LoadGLTextures(scene), 1);
    ASSERT_EQ(textureIdMap.size(), 3u);
    EXPECT_EQ(textureIdMap[""], 99999u);
    ASSERT_TRUE(textureIdMap.count(a));
    ASSERT_TRUE(textureIdMap.count(b));
    EXPECT_TRUE(glIsTexture(textureIdMap[a]));
    EXPECT_TRUE(glIsTexture(textureIdMap[b]));
    EXPECT_GT(textureIdMap[a], textureIdMap[b]) << "the later load of a.png is kept";
    delete scene;
}

// --- recursive_render on scenes built in memory ------------------------------

// Root: a red unit square. Child, translated by (-2, -2): a green half-unit
// square. With scale 2 the root square is 2x, the child's 4x, and the child's
// offset doubles: it covers -4..-2.
TEST_F(ModelTest, ScaleIsAppliedAgainAtEveryLevel)
{
    aiMesh* red = Mesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    SetColours(red, aiColor4D(1, 0, 0, 1));
    aiMesh* green = Mesh({{0, 0, 0}, {0.5f, 0, 0}, {0.5f, 0.5f, 0}, {0, 0.5f, 0}}, {{0, 1, 2, 3}});
    SetColours(green, aiColor4D(0, 1, 0, 1));
    aiNode* root = Node("root", {0});
    AddChild(root, Node("child", {1}, aiVector3D(-2, -2, 0)));
    aiScene* scene = Scene({red, green}, {}, root);

    glEnable(GL_LIGHTING);  // no normals: the mesh must switch it off
    GLint depth_before = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before);
    glTranslatef(0.25f, 0, 0);
    float before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    recursive_render(scene, scene->mRootNode, 2.0f);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    GLint depth_after = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after);
    EXPECT_EQ(depth_after, depth_before);
    for (int k = 0; k < 16; k++) EXPECT_EQ(after[k], before[k]);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));

    ExpectColour(At(1.9f, 1.9f), 255, 0, 0, "root square, scaled once");
    EXPECT_TRUE(Black(At(2.6f, 2.6f)));
    ExpectColour(At(-2.5f + 0.25f, -2.5f), 0, 255, 0, "child square, scaled twice, offset doubled");
    ExpectColour(At(-3.9f + 0.25f, -3.9f), 0, 255, 0, "child square's far corner");
    EXPECT_TRUE(Black(At(-1.5f, -1.5f)));
    EXPECT_TRUE(Black(At(-4.5f, -4.5f)));
    delete scene;
}

// One, two and four indices: a point, a line and a polygon, each its own
// primitive; a bad index is skipped rather than read.
TEST_F(ModelTest, FacesArePointsLinesTrianglesAndPolygons)
{
    aiMesh* mesh = Mesh({{5.125f, 5.125f, 0},                       // 0: point
                         {-6, 5.125f, 0}, {-3, 5.125f, 0},           // 1, 2: line
                         {3, -6, 0}, {6, -6, 0}, {6, -3, 0}, {3, -3, 0},  // 3-6: quad
                         {-6, -6, 0}, {-3, -6, 0}, {-6, -3, 0}},     // 7-9: triangle
                        {{0}, {1, 2}, {3, 4, 5, 6}, {7, 8, 9}, {7, 8, 12345}});
    SetColours(mesh, aiColor4D(1, 1, 1, 1));
    aiScene* scene = Scene({mesh}, {}, Node("root", {0}));
    recursive_render(scene, scene->mRootNode, 1.0f);

    ExpectColour(At(5.125f, 5.125f), 255, 255, 255, "point");
    EXPECT_TRUE(Black(At(5.5f, 5.5f)));
    ExpectColour(At(-4.5f, 5.125f), 255, 255, 255, "line");
    EXPECT_TRUE(Black(At(-4.5f, 4.5f)));
    ExpectColour(At(4.5f, -4.5f), 255, 255, 255, "polygon");
    ExpectColour(At(-5.5f, -5.5f), 255, 255, 255, "triangle");
    EXPECT_TRUE(Black(At(-3.4f, -3.4f))) << "outside the triangle";
    delete scene;
}

// Lit mesh with vertex colours: colour material makes the colour the
// ambient and diffuse of the lighting.
TEST_F(ModelTest, VertexColoursDriveLighting)
{
    aiMesh* mesh = Mesh({{-4, -4, 0}, {4, -4, 0}, {4, 4, 0}, {-4, 4, 0}}, {{0, 1, 2}, {0, 2, 3}});
    SetNormals(mesh, aiVector3D(0, 0, 1));
    SetColours(mesh, aiColor4D(0, 0.5f, 0, 1));
    aiMesh* grey = Mesh({{5, 5, 0}, {7, 5, 0}, {7, 7, 0}}, {{0, 1, 2}});
    SetNormals(grey, aiVector3D(0, 0, 1));
    aiScene* scene = Scene({mesh, grey}, {}, Node("root", {0, 1}));
    recursive_render(scene, scene->mRootNode, 1.0f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL)) << "the last mesh has no colours";
    // Light 0 at its defaults: white, from +z. 0.5 diffuse + 0.2 * 0.5 ambient.
    ExpectColour(At(0, 0), 0, 153, 0, "coloured mesh");
    // The default material: 0.8 diffuse + 0.2 * 0.2 ambient.
    ExpectColour(At(6.5f, 5.5f), 214, 214, 214, "default material");
    glDisable(GL_LIGHTING);
    delete scene;
}

// --- models written by Assimp's exporter ------------------------------------

// An OBJ with its MTL naming a picture: red top rows, blue bottom rows. The
// picture must come out upright, the model one level down scaled twice,
// and Ns without a strength gives no highlight.
TEST_F(ModelTest, ExportedObjIsDrawnTexturedAndUpright)
{
    std::string picture = dir + "/picture.png";
    unsigned char px[16][16][3] = {};
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) px[y][x][y < 8 ? 0 : 2] = 255;
    ASSERT_TRUE(stbi_write_png(picture.c_str(), 16, 16, 3, px, 16 * 3));
    aiMaterial* material = new aiMaterial;
    AddTexture(material, picture);
    aiColor3D specular(1, 1, 1);
    material->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    float ns = 30;
    material->AddProperty(&ns, 1, AI_MATKEY_SHININESS);
    aiMesh* quad = Quad(-1, -1, 1, 1);
    SetNormals(quad, aiVector3D(0, 0, 1));
    aiNode* root = Node("root", {});
    AddChild(root, Node("quad", {0}));
    aiScene* source = Scene({quad}, {material}, root);
    std::string path = dir + "/quad.obj";
    ASSERT_TRUE(Export(source, "obj", path));
    delete source;

    aiScene* scene = Import3DFromFile(path);
    LoadGLTextures(scene);
    ASSERT_TRUE(textureIdMap.count(picture));
    EXPECT_NE(textureIdMap[picture], 99999u);

    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    recursive_render(scene, scene->mRootNode, 2.0f);  // quad at depth 1: 4x, -4..4
    glDisable(GL_TEXTURE_2D);

    ExpectColour(At(3.5f, 3.5f), 255, 0, 0, "top of the picture on top");
    ExpectColour(At(-3.5f, -3.5f), 0, 0, 255, "bottom below");
    EXPECT_TRUE(Black(At(4.5f, 4.5f)));
    EXPECT_FLOAT_EQ(Material(GL_SHININESS)[0], 0.0f);
    EXPECT_FLOAT_EQ(Material(GL_SPECULAR)[3], 0.0f);
}

// A 3DS model with a two-sided material holding a front-facing and a
// back-facing square, and a plain material with a back-facing square: only
// the two-sided material culls. (The 3DS importer turns the file's Z-up
// coordinates to Y-up, so the squares are written in the x-z plane.)
TEST_F(ModelTest, Exported3dsCullsOnlyTwoSidedMaterials)
{
    auto square = [](float x0, float y0, float x1, float y1, unsigned material, bool clockwise) {
        aiMesh* mesh = Quad(x0, y0, x1, y1, material, clockwise);
        for (unsigned i = 0; i < mesh->mNumVertices; i++) {
            aiVector3D v = mesh->mVertices[i];
            mesh->mVertices[i] = aiVector3D(v.x, -v.z, v.y);
        }
        return mesh;
    };
    aiMaterial* two_sided = new aiMaterial;
    int one = 1;
    two_sided->AddProperty(&one, 1, AI_MATKEY_TWOSIDED);
    aiString name("culled");
    two_sided->AddProperty(&name, AI_MATKEY_NAME);
    aiMaterial* plain = new aiMaterial;
    aiString plain_name("plain");
    plain->AddProperty(&plain_name, AI_MATKEY_NAME);
    aiScene* source = Scene({square(-6, 2, -2, 6, 0, false), square(2, 2, 6, 6, 0, true),
                             square(-2, -6, 2, -2, 1, true)},
                            {two_sided, plain}, Node("root", {0, 1, 2}));
    std::string path = dir + "/squares.3ds";
    ASSERT_TRUE(Export(source, "3ds", path));
    delete source;

    aiScene* scene = Import3DFromFile(path);
    LoadGLTextures(scene);
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);  // back faces lit too, so drawn ones show
    recursive_render(scene, scene->mRootNode, 1.0f);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);

    EXPECT_FALSE(Black(At(-4, 4))) << "two-sided material, front face";
    EXPECT_TRUE(Black(At(4, 4))) << "two-sided material, back face culled";
    EXPECT_FALSE(Black(At(0, -4))) << "plain material, back face drawn";
}

}  // namespace
