#include "engine/models/models.h"

#include <algorithm>

#include "engine/render/image.h"

static_assert(sizeof(ai_real) == sizeof(float), "Assimp matrices are handed to glMultMatrixf");

void Color4f(const aiColor4D* color)
{
    glColor4f(color->r, color->g, color->b, color->a);
}

void set_float4(float* f, float a, float b, float c, float d)
{
    f[0] = a;
    f[1] = b;
    f[2] = c;
    f[3] = d;
}

void color4_to_float4(const aiColor4D* c, float* f)
{
    f[0] = c->r;
    f[1] = c->g;
    f[2] = c->b;
    f[3] = c->a;
}

// One material colour: the material's own when it has the key, else the default.
static void MaterialColour(const aiMaterial* mtl, const char* key, unsigned int type, unsigned int index,
                           GLenum parameter, float r, float g, float b, float a)
{
    float value[4];
    set_float4(value, r, g, b, a);
    aiColor4D colour;
    if (aiGetMaterialColor(mtl, key, type, index, &colour) == aiReturn_SUCCESS) color4_to_float4(&colour, value);
    glMaterialfv(GL_FRONT_AND_BACK, parameter, value);
}

// A one-integer material flag; false when the material lacks it.
static bool MaterialFlag(const aiMaterial* mtl, const char* key, unsigned int type, unsigned int index)
{
    int value = 0;
    unsigned int max = 1;
    return aiGetMaterialIntegerArray(mtl, key, type, index, &value, &max) == aiReturn_SUCCESS && value != 0;
}

void apply_material(const aiMaterial* mtl)
{
    aiString path;
    if (mtl->GetTexture(aiTextureType_DIFFUSE, 0, &path) == aiReturn_SUCCESS) {
        // A path that LoadGLTextures never saw has no texture: bind nothing,
        // as for a texture that could not be loaded.
        auto found = textureIdMap.find(path.data);
        if (found != textureIdMap.end() && found->second != NO_IMAGE_TEXTURE) {
            glBindTexture(GL_TEXTURE_2D, found->second);
        }
    }

    MaterialColour(mtl, AI_MATKEY_COLOR_DIFFUSE, GL_DIFFUSE, 0.8f, 0.8f, 0.8f, 1.0f);
    MaterialColour(mtl, AI_MATKEY_COLOR_SPECULAR, GL_SPECULAR, 0.0f, 0.0f, 0.0f, 1.0f);
    MaterialColour(mtl, AI_MATKEY_COLOR_AMBIENT, GL_AMBIENT, 0.2f, 0.2f, 0.2f, 1.0f);
    MaterialColour(mtl, AI_MATKEY_COLOR_EMISSIVE, GL_EMISSION, 0.0f, 0.0f, 0.0f, 1.0f);

    float shininess = 0.0f, strength = 0.0f;
    unsigned int max = 1;
    bool has_shininess = aiGetMaterialFloatArray(mtl, AI_MATKEY_SHININESS, &shininess, &max) == aiReturn_SUCCESS;
    max = 1;
    bool has_strength = aiGetMaterialFloatArray(mtl, AI_MATKEY_SHININESS_STRENGTH, &strength, &max) == aiReturn_SUCCESS;
    if (has_shininess && has_strength) {
        // GL rejects exponents outside [0, 128] and would keep the previous
        // material's value; model files freely use larger ones.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(shininess * strength, 0.0f, 128.0f));
    } else {
        float none[4];
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
        set_float4(none, 0.0f, 0.0f, 0.0f, 0.0f);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    }

    glPolygonMode(GL_FRONT_AND_BACK, MaterialFlag(mtl, AI_MATKEY_ENABLE_WIREFRAME) ? GL_LINE : GL_FILL);

    if (MaterialFlag(mtl, AI_MATKEY_TWOSIDED)) {
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

static GLenum FaceMode(unsigned int index_count)
{
    switch (index_count) {
    case 1: return GL_POINTS;
    case 2: return GL_LINES;
    case 3: return GL_TRIANGLES;
    default: return GL_POLYGON;
    }
}

static void RenderMesh(const aiScene* sc, const aiMesh* mesh)
{
    bool normals = mesh->mNormals != nullptr;
    bool colours = mesh->mColors[0] != nullptr;
    bool uvs = normals && mesh->HasTextureCoords(0);

    // Colour material first: while it is on, GL ignores glMaterial for the
    // ambient and diffuse it tracks, so a mesh without vertex colours drawn
    // after one with them would keep the last vertex colour as its material.
    if (colours) {
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }
    if (mesh->mMaterialIndex < sc->mNumMaterials) apply_material(sc->mMaterials[mesh->mMaterialIndex]);
    if (normals) {
        glEnable(GL_LIGHTING);
    } else {
        glDisable(GL_LIGHTING);
    }

    for (unsigned int f = 0; f < mesh->mNumFaces; f++) {
        const aiFace* face = &mesh->mFaces[f];
        glBegin(FaceMode(face->mNumIndices));
        for (unsigned int i = 0; i < face->mNumIndices; i++) {
            unsigned int v = face->mIndices[i];
            if (v >= mesh->mNumVertices) continue;  // malformed file: skip, never read past the arrays
            if (colours) Color4f(&mesh->mColors[0][v]);
            // Textures keep the file's row order, so V runs the other way.
            if (uvs) glTexCoord2f(mesh->mTextureCoords[0][v].x, 1.0f - mesh->mTextureCoords[0][v].y);
            if (normals) glNormal3fv(&mesh->mNormals[v].x);
            glVertex3fv(&mesh->mVertices[v].x);
        }
        glEnd();
    }
}

void recursive_render(const aiScene* sc, const aiNode* nd, float scale)
{
    // The node's transform times a uniform scale, in GL's column-major order.
    aiMatrix4x4 scaling;
    aiMatrix4x4::Scaling(aiVector3D(scale, scale, scale), scaling);
    aiMatrix4x4 m = nd->mTransformation * scaling;
    m.Transpose();
    glPushMatrix();
    glMultMatrixf(&m.a1);

    for (unsigned int n = 0; n < nd->mNumMeshes; n++) {
        if (nd->mMeshes[n] >= sc->mNumMeshes) continue;
        RenderMesh(sc, sc->mMeshes[nd->mMeshes[n]]);
    }
    for (unsigned int c = 0; c < nd->mNumChildren; c++) {
        recursive_render(sc, nd->mChildren[c], scale);
    }
    glPopMatrix();
}
