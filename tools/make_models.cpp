// make_models: builds the show's two models:
//   data/models/kapsule.obj (+ kapsule.mtl, + kapsule.png, the texture the
//     material names, as a path relative to the show's working directory):
//     a two-tone capsule, flashed by the lead mask scene; written with
//     Assimp's exporter;
//   data/models/zandomer.3ds: the production's 3D logo, a hexagonal ring
//     around a "Z" in relief, standing on the origin, for the last scene; written
//     by our own 3DS chunk writer, which keeps the imported node tree as flat
//     as the format allows (see Write3DS). No embedded textures.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The logo is a relief seen from the front: front faces and the walls that
// give it depth, and nothing that is never seen (no back, no faces between
// touching parts). The renderer sends every face on its own, three copies a
// frame, so each face saved counts.

// A triangle of the front face at z.
void FrontTriangle(Builder& b, aiVector3D p, aiVector3D q, aiVector3D r, float z)
{
    aiVector3D n(0, 0, 1);
    b.triangle(b.vertex({p.x, p.y, z}, n), b.vertex({q.x, q.y, z}, n), b.vertex({r.x, r.y, z}, n));
}

// The walls of a closed outline (counter-clockwise in x-y), from z = 0 up to
// the front at z.
void Walls(Builder& b, const std::vector<aiVector3D>& outline, float z)
{
    for (size_t i = 0; i < outline.size(); i++) {
        aiVector3D p = outline[i], q = outline[(i + 1) % outline.size()];
        b.quad({p.x, p.y, 0}, {q.x, q.y, 0}, {q.x, q.y, z}, {p.x, p.y, z});
    }
}

// A 3DS file written chunk by chunk. Assimp's exporter always adds a
// keyframer node for every object under a node of its own, and the logo
// scene multiplies its copy scale in again at every level of the node tree:
// written plainly (materials and objects, no keyframer), the importer gives
// just its root and one node per object, so the logo is drawn at the square
// of the copy scale. No two faces that meet share a smoothing group, so the
// importer's normals are flat and the walls read as edges.
struct Bytes {
    std::vector<unsigned char> data;

    void u16(unsigned v) { data.insert(data.end(), {(unsigned char)v, (unsigned char)(v >> 8)}); }
    void u32(unsigned v) { u16(v & 0xffff); u16(v >> 16); }
    void f32(float f)
    {
        unsigned v;
        memcpy(&v, &f, 4);
        u32(v);
    }
    void text(const char* s) { data.insert(data.end(), s, s + strlen(s) + 1); }
    void append(const Bytes& b) { data.insert(data.end(), b.data.begin(), b.data.end()); }
    // A chunk: its id, its length including the 6-byte header, its body.
    void chunk(unsigned id, const Bytes& body)
    {
        u16(id);
        u32((unsigned)body.data.size() + 6);
        append(body);
    }
};

// A material colour chunk (ambient, diffuse, specular or self-illumination)
// holding one float RGB colour.
Bytes ColourChunk(unsigned id, aiColor3D c)
{
    Bytes rgb, colour;
    rgb.f32(c.r);
    rgb.f32(c.g);
    rgb.f32(c.b);
    colour.chunk(0x0010, rgb);
    Bytes out;
    out.chunk(id, colour);
    return out;
}

// The logo's materials: no shininess keys, so the renderer gives them no
// specular highlight. The scene scales the model without renormalising its
// normals, so diffuse light fades with the copy's size; self-illumination
// (the importer's emissive colour) and ambient carry the colours.
struct Material3DS {
    const char* name;
    aiColor3D ambient, diffuse, emissive;
};

Bytes MaterialChunk(const Material3DS& m)
{
    Bytes name, body, out;
    name.text(m.name);
    body.chunk(0xA000, name);
    body.append(ColourChunk(0xA010, m.ambient));
    body.append(ColourChunk(0xA020, m.diffuse));
    body.append(ColourChunk(0xA030, aiColor3D(0, 0, 0)));
    body.append(ColourChunk(0xA080, m.emissive));
    out.chunk(0xAFFF, body);
    return out;
}

// A smoothing group per face such that no two faces touching at a corner
// share one: the importer then smooths no edge at all, and every face keeps
// its own flat normal (a greedy colouring of the faces with 32 groups).
std::vector<unsigned> SmoothingGroups(const Builder& b)
{
    size_t count = b.indices.size() / 3;
    std::vector<unsigned> groups(count, 0);
    auto touches = [&](size_t f, size_t g) {
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                if ((b.positions[b.indices[f * 3 + i]] - b.positions[b.indices[g * 3 + j]]).Length() < 1e-5f)
                    return true;
        return false;
    };
    for (size_t f = 0; f < count; f++) {
        unsigned used = 0;
        for (size_t g = 0; g < f; g++)
            if (touches(f, g)) used |= groups[g];
        for (unsigned bit = 0; bit < 32 && !groups[f]; bit++)
            if (!(used & (1u << bit))) groups[f] = 1u << bit;
        if (!groups[f]) {
            fprintf(stderr, "make_models: a corner with more than 32 faces\n");
            exit(1);
        }
    }
    return groups;
}

// One named object: the builder's triangles in one material. The file is
// Z-up and the importer turns it to Y-up, (x, y, z) -> (x, z, -y), so show
// coordinates are written as (x, -z, y).
Bytes ObjectChunk(const char* name, const Builder& b, const char* material)
{
    Bytes vertices, faces, groups, smoothing, mesh, body, out;
    vertices.u16((unsigned)b.positions.size());
    for (const aiVector3D& p : b.positions) {
        vertices.f32(p.x);
        vertices.f32(-p.z);
        vertices.f32(p.y);
    }
    unsigned count = (unsigned)(b.indices.size() / 3);
    faces.u16(count);
    for (size_t i = 0; i < b.indices.size(); i += 3) {
        faces.u16(b.indices[i]);
        faces.u16(b.indices[i + 1]);
        faces.u16(b.indices[i + 2]);
        faces.u16(7);  // all three edges visible
    }
    groups.text(material);
    groups.u16(count);
    for (unsigned f = 0; f < count; f++) groups.u16(f);
    faces.chunk(0x4130, groups);
    for (unsigned group : SmoothingGroups(b)) smoothing.u32(group);
    faces.chunk(0x4150, smoothing);
    mesh.chunk(0x4110, vertices);
    mesh.chunk(0x4120, faces);
    body.text(name);
    body.chunk(0x4100, mesh);
    out.chunk(0x4000, body);
    return out;
}

void Write3DS(const char* path, const std::vector<Material3DS>& materials,
              const std::vector<std::pair<const char*, const Builder*>>& objects)
{
    Bytes editor, version, file;
    for (const Material3DS& m : materials) editor.append(MaterialChunk(m));
    for (size_t i = 0; i < objects.size(); i++)
        editor.append(ObjectChunk(objects[i].first, *objects[i].second, materials[i].name));
    version.u32(3);
    Bytes main;
    main.chunk(0x0002, version);
    main.chunk(0x3D3D, editor);
    file.chunk(0x4D4D, main);
    FILE* f = fopen(path, "wb");
    bool ok = f && fwrite(file.data.data(), 1, file.data.size(), f) == file.data.size();
    if (f && fclose(f) != 0) ok = false;
    if (!ok) {
        fprintf(stderr, "make_models: can't write %s\n", path);
        exit(1);
    }
    printf("make_models: %s\n", path);
}

// The logo stands on the origin: a hexagonal ring on its flat bottom edge,
// LOGO_HEIGHT tall, with a Z inside, facing +z. The logo scene keeps its
// camera 7.5 units above the origin and draws its copies at the square of
// their scale; the middle and the third copy meet at scale 3, and there the
// logo's middle, 9 x LOGO_HEIGHT / 2 up, is exactly where the camera looks.
// At the far end of the scene's pulse (23 units away) a copy of scale 3 is
// half the frame high; each pulse flies into its middle.
const float LOGO_HEIGHT = 7.5f * 2.0f / 9.0f;

void Logo()
{
    const float R = LOGO_HEIGHT / std::sqrt(3.0f);  // the hexagon's corner radius
    const aiVector3D centre(0, LOGO_HEIGHT / 2, 0);
    auto xy = [&](float x, float y) { return centre + aiVector3D(x, y, 0); };
    auto at = [&](float r, float t) { return xy(r * std::cos(t), r * std::sin(t)); };

    // The ring: a flat-bottomed hexagonal band, its walls outside and in.
    Builder ring, ring_walls;
    const float inner = 0.78f * R, depth = 0.1f * R;
    std::vector<aiVector3D> outside, inside;
    for (int k = 0; k < 6; k++) {
        outside.push_back(at(R, k * PI / 3));
        inside.push_back(at(inner, (6 - k) % 6 * PI / 3));  // clockwise: the hole's walls face inwards
    }
    for (int k = 0; k < 6; k++) {
        aiVector3D o0 = outside[k], o1 = outside[(k + 1) % 6], i0 = at(inner, k * PI / 3), i1 = at(inner, (k + 1) * PI / 3);
        FrontTriangle(ring, i0, o0, o1, depth);
        FrontTriangle(ring, i0, o1, i1, depth);
    }
    Walls(ring_walls, outside, depth);
    Walls(ring_walls, inside, depth);

    // The Z, standing a little proud of the ring: its outline, and a front
    // of two bars and a slanted stroke that meet without T-junctions.
    Builder letter, letter_walls;
    const float s = 0.42f * R, bar = 0.14f * R, slant = 0.2f * R, zdepth = 0.16f * R;
    const aiVector3D tl = xy(-s, s), tr = xy(s, s), tbl = xy(-s, s - bar), tbr = xy(s, s - bar),
                     tbs = xy(s - slant, s - bar), bl = xy(-s, -s), br = xy(s, -s), bbl = xy(-s, -s + bar),
                     bbr = xy(s, -s + bar), bbs = xy(-s + slant, -s + bar);
    FrontTriangle(letter, tbl, tbs, tl, zdepth);
    FrontTriangle(letter, tbs, tbr, tr, zdepth);
    FrontTriangle(letter, tbs, tr, tl, zdepth);
    FrontTriangle(letter, bbl, tbs, tbr, zdepth);
    FrontTriangle(letter, bbl, bbs, tbr, zdepth);
    FrontTriangle(letter, bl, br, bbs, zdepth);
    FrontTriangle(letter, br, bbr, bbs, zdepth);
    FrontTriangle(letter, bl, bbs, bbl, zdepth);
    Walls(letter_walls, {tl, tbl, tbs, bbl, bl, br, bbr, bbs, tbr, tr}, zdepth);

    // The logo pass squares every colour it draws (its blend function is
    // source colour times itself), so these are the square roots of the
    // colours seen: a cold silver ring and a violet Z, with darker walls that
    // show the relief's edges (the scene's lighting hardly shades the faces).
    Write3DS("data/models/zandomer.3ds",
             {{"chrome", aiColor3D(0.55f, 0.57f, 0.66f), aiColor3D(0.6f, 0.62f, 0.7f), aiColor3D(0.42f, 0.44f, 0.52f)},
              {"steel", aiColor3D(0.3f, 0.32f, 0.42f), aiColor3D(0.4f, 0.42f, 0.5f), aiColor3D(0.2f, 0.21f, 0.3f)},
              {"violet", aiColor3D(0.5f, 0.3f, 0.7f), aiColor3D(0.6f, 0.4f, 0.9f), aiColor3D(0.44f, 0.26f, 0.6f)},
              {"plum", aiColor3D(0.3f, 0.14f, 0.45f), aiColor3D(0.4f, 0.2f, 0.6f), aiColor3D(0.22f, 0.1f, 0.36f)}},
             {{"ring", &ring}, {"ringwall", &ring_walls}, {"zed", &letter}, {"zedwall", &letter_walls}});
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
    Logo();
    return 0;
}
