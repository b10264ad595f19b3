// 3D models: import through a pool of Assimp importers, the table of model
// textures, and drawing with the fixed-function pipeline in immediate mode.
//
// Import (import.cpp). Import3DFromFile logs one line,
//   --- VORNAK ENGINE: Import3DFromFile("data/models/kapsule.obj") success
// and ends the process with status 1 on any failure. Each model keeps an
// importer of its own for the whole run (an importer frees its scene when it
// reads another file), so the pool of three holds at most three models.
// LoadGLTextures then registers every diffuse texture the model's materials
// name: the path, exactly as the material stores it (relative to the working
// directory, not to the model), maps to a GL texture in textureIdMap.
//
// Drawing (render.cpp). recursive_render walks the node tree: every node
// multiplies its own transform by a uniform scale (so a node at depth d is
// drawn scale^(d+1) larger), every mesh applies its material, and every face
// is its own glBegin/glEnd with per-vertex colour, texture coordinate (V
// flipped, because textures keep the file's row order), normal and position.
// The caller sets projection, modelview, lights, blending, depth test and
// whether texturing is on; the call leaves the material, polygon mode,
// culling, lighting and colour-material switches and the texture binding of
// the last mesh drawn.
#pragma once

#include <map>
#include <string>

#include <GL/glew.h>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

// The capsule of the lead mask scene and the logo of the last scene, filled
// by the loader (Load3DAssets); valid until the process ends.
extern aiScene* kapsule;
extern aiScene* zandothree;

// Diffuse texture path of a material -> GL texture (99999: no image).
extern std::map<std::string, unsigned int> textureIdMap;
// One importer per model; kolmedeeindex is the next free one.
extern Assimp::Importer importer[3];
extern int kolmedeeindex;

// Imports a model with the real-time quality post-processing set (triangles,
// smooth normals, cache-friendly order, no degenerate or invalid data; UVs
// are not flipped). Never returns null: a file that cannot be opened, that
// Assimp cannot read, or a pool with no importer left ends the process with
// status 1 after a message that completes the progress line.
aiScene* Import3DFromFile(const std::string& pFile);

// Reading ahead. Parsing a model needs no GL, so the loader has Assimp read
// the model files on a worker thread while it loads the images: the next
// `count` importers of the pool read paths[0..count-1] in order (fewer when
// the pool has fewer left). Import3DFromFile still does the import, in the
// same order with the same checks, log line and failures; when its importer
// read that very file ahead it takes that scene (waiting for the read if it
// is not done yet) instead of reading the file again. Stop waits for the
// worker (also run at exit); the scenes stay with their importers.
void StartModelReadAhead(const char* const* paths, int count);
void StopModelReadAhead();

// Registers the diffuse textures of every material, in material and texture
// order (LoadTexture with invert 0; a later path overwrites an earlier one).
// Embedded textures are not supported: such a scene ends the process with
// status 1. Returns 1.
int LoadGLTextures(const aiScene* scene);

// glColor4f from an Assimp colour.
void Color4f(const aiColor4D* color);
// f[0..3] = a, b, c, d.
void set_float4(float* f, float a, float b, float c, float d);
// f[0..3] = c's r, g, b, a.
void color4_to_float4(const aiColor4D* c, float* f);

// Sets the GL state of one material for both faces:
// - binds its first diffuse texture when textureIdMap holds a real texture
//   for it (99999 or a path that was never registered binds nothing);
// - diffuse, specular, ambient, emission from the material, defaulting to
//   (0.8,0.8,0.8,1), (0,0,0,1), (0.2,0.2,0.2,1), (0,0,0,1);
// - shininess = "$mat.shininess" * "$mat.shinpercent" when both exist,
//   otherwise 0 with no specular highlight at all;
// - GL_LINE polygon mode when "$mat.wireframe" is non-zero, else GL_FILL;
// - back faces culled when "$mat.twosided" is non-zero, culling off
//   otherwise (the show's models rely on this reading of the flag).
void apply_material(const aiMaterial* mtl);

// Draws node nd and its descendants (see the top of this header). Expects
// the modelview matrix mode and leaves the modelview stack as it found it.
void recursive_render(const aiScene* sc, const aiNode* nd, float scale);
