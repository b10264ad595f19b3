// make_models: builds the show's two models and writes them with Assimp's
// exporter:
//   data/models/kapsule.obj (+ kapsule.mtl, + kapsule.png, the texture the
//     material names, as a path relative to the show's working directory):
//     a two-tone capsule, flashed by the lead mask scene;
//   data/models/zandomer.3ds: the production's 3D logo, a bevelled hexagonal
//     ring around a "Z", for the last scene. No embedded textures.
//
// The 3DS importer turns the file's Z-up coordinates into Y-up ones, (x, y, z)
// -> (x, z, -y); the logo is built in the show's coordinates and written
// with the inverse turn, so it faces the viewer once imported.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

const float PI = 3.14159265f;
const char* const CAPSULE_TEXTURE = "data/models/kapsule.png";

// A mesh under construction: triangles over a vertex list.
struct Builder {
    std::vector<aiVector3D> positions, normals, uvs;
    std::vector<unsigned> indices;

    unsigned vertex(aiVector3D p, aiVector3D n, aiVector3D uv = {0, 0, 0})
    {
        positions.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return (unsigned)positions.size() - 1;
    }
    void triangle(unsigned a, unsigned b, unsigned c)
    {
        indices.insert(indices.end(), {a, b, c});
    }
    // A flat quad a-b-c-d, counter-clockwise seen from the front.
    void quad(aiVector3D a, aiVector3D b, aiVector3D c, aiVector3D d)
    {
        aiVector3D n = ((b - a) ^ (c - a)).Normalize();
        unsigned ia = vertex(a, n), ib = vertex(b, n), ic = vertex(c, n), id = vertex(d, n);
        triangle(ia, ib, ic);
        triangle(ia, ic, id);
    }

    aiMesh* mesh(unsigned material, bool with_uvs) const
    {
        aiMesh* m = new aiMesh;
        m->mMaterialIndex = material;
        m->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        m->mNumVertices = (unsigned)positions.size();
        m->mVertices = new aiVector3D[positions.size()];
        m->mNormals = new aiVector3D[positions.size()];
        for (size_t i = 0; i < positions.size(); i++) {
            m->mVertices[i] = positions[i];
            m->mNormals[i] = normals[i];
        }
        if (with_uvs) {
            m->mTextureCoords[0] = new aiVector3D[positions.size()];
            m->mNumUVComponents[0] = 2;
            for (size_t i = 0; i < positions.size(); i++) m->mTextureCoords[0][i] = uvs[i];
        }
        m->mNumFaces = (unsigned)(indices.size() / 3);
        m->mFaces = new aiFace[m->mNumFaces];
        for (unsigned f = 0; f < m->mNumFaces; f++) {
            m->mFaces[f].mNumIndices = 3;
            m->mFaces[f].mIndices = new unsigned[3]{indices[f * 3], indices[f * 3 + 1], indices[f * 3 + 2]};
        }
        return m;
    }
};

aiMaterial* Material(const char* name, aiColor3D diffuse, aiColor3D specular, aiColor3D ambient, aiColor3D emissive,
                     float shininess, float strength, const char* texture = nullptr)
{
    aiMaterial* m = new aiMaterial;
    aiString n(name);
    m->AddProperty(&n, AI_MATKEY_NAME);
    m->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    m->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    m->AddProperty(&ambient, 1, AI_MATKEY_COLOR_AMBIENT);
    m->AddProperty(&emissive, 1, AI_MATKEY_COLOR_EMISSIVE);
    int phong = aiShadingMode_Phong;
    m->AddProperty(&phong, 1, AI_MATKEY_SHADING_MODEL);
    m->AddProperty(&shininess, 1, AI_MATKEY_SHININESS);
    m->AddProperty(&strength, 1, AI_MATKEY_SHININESS_STRENGTH);
    if (texture) {
        aiString t(texture);
        m->AddProperty(&t, AI_MATKEY_TEXTURE_DIFFUSE(0));
    }
    return m;
}

// A scene whose root node holds every mesh. Nodes are kept to a minimum:
// the renderer applies its scale again at every level of the tree.
aiScene* Scene(std::vector<aiMesh*> meshes, std::vector<aiMaterial*> materials, const char* name)
{
    aiScene* scene = new aiScene;
    scene->mNumMeshes = (unsigned)meshes.size();
    scene->mMeshes = new aiMesh*[meshes.size()];
    for (size_t i = 0; i < meshes.size(); i++) scene->mMeshes[i] = meshes[i];
    scene->mNumMaterials = (unsigned)materials.size();
    scene->mMaterials = new aiMaterial*[materials.size()];
    for (size_t i = 0; i < materials.size(); i++) scene->mMaterials[i] = materials[i];
    scene->mRootNode = new aiNode(name);
    scene->mRootNode->mNumMeshes = (unsigned)meshes.size();
    scene->mRootNode->mMeshes = new unsigned[meshes.size()];
    for (size_t i = 0; i < meshes.size(); i++) scene->mRootNode->mMeshes[i] = (unsigned)i;
    return scene;
}

void Export(const aiScene* scene, const char* format, const char* path)
{
    Assimp::Exporter exporter;
    if (exporter.Export(scene, format, path) != aiReturn_SUCCESS) {
        fprintf(stderr, "make_models: can't write %s: %s\n", path, exporter.GetErrorString());
        exit(1);
    }
    printf("make_models: %s\n", path);
}

// --- the capsule --------------------------------------------------------------------

// A pill along the y axis: a cylinder of the given half length with round
// caps. U runs around it, V from the bottom tip (0) to the top tip (1).
aiMesh* Capsule(float radius, float half_length, int around, int cap_rings)
{
    Builder b;
    const float total = 2 * half_length + 2 * radius;
    // Rings from the bottom pole to the top pole: cap rings, then the body.
    std::vector<float> latitudes;
    for (int i = 0; i <= cap_rings; i++) latitudes.push_back(-PI / 2 + PI / 2 * i / cap_rings);
    for (int i = 0; i <= cap_rings; i++) latitudes.push_back(PI / 2 * i / cap_rings);
    std::vector<std::vector<unsigned>> grid;
    for (size_t r = 0; r < latitudes.size(); r++) {
        float lat = latitudes[r];
        float centre = r <= (size_t)cap_rings ? -half_length : half_length;
        float y = centre + radius * std::sin(lat), ring = radius * std::cos(lat);
        std::vector<unsigned> row;
        for (int a = 0; a <= around; a++) {
            float t = 2 * PI * a / around;
            aiVector3D n(std::cos(lat) * std::cos(t), std::sin(lat), std::cos(lat) * std::sin(t));
            aiVector3D p(ring * std::cos(t), y, ring * std::sin(t));
            row.push_back(b.vertex(p, n, aiVector3D((float)a / around, (y + half_length + radius) / total, 0)));
        }
        grid.push_back(row);
    }
    for (size_t r = 0; r + 1 < grid.size(); r++)
        for (int a = 0; a < around; a++) {
            unsigned p = grid[r][a], q = grid[r][a + 1], s = grid[r + 1][a + 1], t = grid[r + 1][a];
            // At the poles one of the two triangles has no area: leave it out.
            if (r + 2 != grid.size()) b.triangle(p, t, s);
            if (r != 0) b.triangle(p, s, q);
        }
    return b.mesh(0, true);
}

// The capsule's skin: red and cream halves, a seam, a printed mark, and the
// texture V running up the capsule (first file row = top of the capsule).
void CapsuleTexture()
{
    const int W = 256, H = 256;
    std::vector<unsigned char> px((size_t)W * H * 3);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            float v = 1.0f - (y + 0.5f) / H;  // 1 at the top row
            float r, g, b;
            if (v > 0.5f) { r = 0.82f; g = 0.12f; b = 0.16f; }
            else { r = 0.93f; g = 0.89f; b = 0.8f; }
            if (std::fabs(v - 0.5f) < 0.012f) { r *= 0.6f; g *= 0.6f; b *= 0.6f; }
            // A band of dots printed round the cream half.
            float u = (x + 0.5f) / W * 24, dv = (v - 0.3f) * 60;
            float du = u - std::floor(u) - 0.5f;
            if (du * du + dv * dv * 0.04f < 0.06f && std::fabs(v - 0.3f) < 0.02f) { r = 0.15f; g = 0.12f; b = 0.2f; }
            // A soft shine stripe.
            float shine = std::exp(-std::pow((x - 64) / 14.0f, 2)) * 0.25f;
            unsigned char* p = &px[((size_t)y * W + x) * 3];
            p[0] = (unsigned char)std::lround(std::fmin(1.0f, r + shine) * 255);
            p[1] = (unsigned char)std::lround(std::fmin(1.0f, g + shine) * 255);
            p[2] = (unsigned char)std::lround(std::fmin(1.0f, b + shine) * 255);
        }
    if (!stbi_write_png(CAPSULE_TEXTURE, W, H, 3, px.data(), W * 3)) {
        fprintf(stderr, "make_models: can't write %s\n", CAPSULE_TEXTURE);
        exit(1);
    }
    printf("make_models: %s\n", CAPSULE_TEXTURE);
}

// --- the logo -----------------------------------------------------------------------

// Extrudes a convex polygon (counter-clockwise in x-y) between z = -depth/2
// and z = depth/2, with a bevel on the front edge.
void Extrude(Builder& b, const std::vector<aiVector3D>& outline, float depth, float bevel)
{
    const float zf = depth / 2, zb = -depth / 2;
    size_t n = outline.size();
    aiVector3D centre(0, 0, 0);
    for (const aiVector3D& p : outline) centre += p;
    centre /= (float)n;
    // Front face, inset by the bevel, and the bevel itself.
    std::vector<aiVector3D> inset;
    for (const aiVector3D& p : outline) {
        aiVector3D d = centre - p;
        float len = d.Length();
        inset.push_back(p + d * (len > bevel ? bevel / len : 0.5f));
    }
    unsigned c = b.vertex(aiVector3D(centre.x, centre.y, zf), aiVector3D(0, 0, 1));
    std::vector<unsigned> front;
    for (const aiVector3D& p : inset) front.push_back(b.vertex(aiVector3D(p.x, p.y, zf), aiVector3D(0, 0, 1)));
    for (size_t i = 0; i < n; i++) b.triangle(c, front[i], front[(i + 1) % n]);
    for (size_t i = 0; i < n; i++) {
        size_t j = (i + 1) % n;
        aiVector3D o0(outline[i].x, outline[i].y, zf - bevel), o1(outline[j].x, outline[j].y, zf - bevel);
        aiVector3D i0(inset[i].x, inset[i].y, zf), i1(inset[j].x, inset[j].y, zf);
        b.quad(o0, o1, i1, i0);                                    // bevel
        aiVector3D back0(outline[i].x, outline[i].y, zb), back1(outline[j].x, outline[j].y, zb);
        b.quad(back0, back1, o1, o0);                               // side wall
    }
    unsigned cb = b.vertex(aiVector3D(centre.x, centre.y, zb), aiVector3D(0, 0, -1));
    std::vector<unsigned> back;
    for (const aiVector3D& p : outline) back.push_back(b.vertex(aiVector3D(p.x, p.y, zb), aiVector3D(0, 0, -1)));
    for (size_t i = 0; i < n; i++) b.triangle(cb, back[(i + 1) % n], back[i]);
}

// The logo's outer radius. The logo scene scales it by its copy scale to the
// power of the tree depth (3 for a 3DS file): 8 to 64 times for the main copy.
const float LOGO_SIZE = 0.35f;

// Scales to the logo's size and turns show coordinates into the file's Z-up
// ones (the importer turns them back).
void ToFileAxes(aiMesh* mesh)
{
    for (unsigned i = 0; i < mesh->mNumVertices; i++) {
        aiVector3D& p = mesh->mVertices[i];
        p = aiVector3D(p.x, -p.z, p.y) * LOGO_SIZE;
        aiVector3D& n = mesh->mNormals[i];
        n = aiVector3D(n.x, -n.z, n.y);
    }
}

aiScene* Logo()
{
    Builder ring, letter;
    // The ring: six trapezoids between two hexagons.
    const float outer = 1.0f, inner = 0.78f, depth = 0.22f;
    for (int k = 0; k < 6; k++) {
        float t0 = PI / 6 + k * PI / 3, t1 = t0 + PI / 3;
        Extrude(ring,
                {aiVector3D(inner * std::cos(t0), inner * std::sin(t0), 0), aiVector3D(outer * std::cos(t0), outer * std::sin(t0), 0),
                 aiVector3D(outer * std::cos(t1), outer * std::sin(t1), 0), aiVector3D(inner * std::cos(t1), inner * std::sin(t1), 0)},
                depth, 0.04f);
    }
    // The Z: top bar, diagonal, bottom bar, standing a little proud of the ring.
    const float s = 0.5f, bar = 0.16f, zdepth = 0.3f;
    Extrude(letter, {aiVector3D(-s, s - bar, 0), aiVector3D(s, s - bar, 0), aiVector3D(s, s, 0), aiVector3D(-s, s, 0)}, zdepth, 0.04f);
    Extrude(letter, {aiVector3D(-s, -s, 0), aiVector3D(s, -s, 0), aiVector3D(s, -s + bar, 0), aiVector3D(-s, -s + bar, 0)}, zdepth, 0.04f);
    Extrude(letter,
            {aiVector3D(-s, -s + bar, 0), aiVector3D(-s + 0.24f, -s + bar, 0), aiVector3D(s, s - bar, 0), aiVector3D(s - 0.24f, s - bar, 0)},
            zdepth, 0.04f);
    aiMesh* ring_mesh = ring.mesh(0, false);
    aiMesh* letter_mesh = letter.mesh(1, false);
    ToFileAxes(ring_mesh);
    ToFileAxes(letter_mesh);
    // The logo scene draws the model hugely scaled without renormalising its
    // normals, so diffuse light all but vanishes: ambient and emission carry
    // the colours.
    return Scene({ring_mesh, letter_mesh},
                 {Material("chrome", aiColor3D(0.7f, 0.72f, 0.8f), aiColor3D(0.9f, 0.9f, 0.95f), aiColor3D(0.8f, 0.8f, 0.9f),
                           aiColor3D(0.08f, 0.08f, 0.1f), 40, 0.8f),
                  Material("violet", aiColor3D(0.62f, 0.28f, 0.95f), aiColor3D(0.8f, 0.7f, 1.0f), aiColor3D(0.9f, 0.4f, 1.0f),
                           aiColor3D(0.25f, 0.05f, 0.4f), 25, 0.6f)},
                 "zandomer");
}

}  // namespace

int main()
{
    CapsuleTexture();
    aiScene* capsule = Scene({Capsule(1.0f, 1.6f, 32, 8)},
                             {Material("kapsule", aiColor3D(1, 1, 1), aiColor3D(0.8f, 0.8f, 0.8f), aiColor3D(0.3f, 0.3f, 0.3f),
                                       aiColor3D(0, 0, 0), 30, 1.0f, CAPSULE_TEXTURE)},
                             "kapsule");
    Export(capsule, "obj", "data/models/kapsule.obj");
    delete capsule;
    aiScene* logo = Logo();
    Export(logo, "3ds", "data/models/zandomer.3ds");
    delete logo;
    return 0;
}
