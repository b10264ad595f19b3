// Scene 0, the loader: one item every tenth call, the loading screen in
// between.
#include "engine/scenes/loader.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdlib>
#include <utility>

#include "engine/models/models.h"
#include "engine/render/assets.h"
#include "engine/render/image.h"
#include "engine/render/shaders.h"
#include "engine/scenes/scenes.h"

int texture_index = 0;
const int skip_frames = 10;
int skip_frames_count = 0;

static const int IMAGES_TO_LOAD = 36;  // every entry but tex_noise

// Reading and decoding an image is most of its cost and needs no GL, so the
// images are decoded ahead on a worker thread from the first loader call on,
// while the shader programs are built and the loading screen is drawn. A
// loading call then only uploads the next image, in table order. The model
// files are parsed ahead the same way on a thread of their own, so the last
// loading call only registers their textures.
static ImagePrefetch* image_prefetch = nullptr;

static const char* const model_paths[2] = {"data/models/kapsule.obj", "data/models/zandomer.3ds"};

static void StopDecodingAhead()
{
    StopImagePrefetch(image_prefetch);
    image_prefetch = nullptr;
}

static void StartReadingAhead()
{
    static bool started = false;
    if (started) return;
    started = true;
    image_prefetch = StartImagePrefetch(texturess, IMAGES_TO_LOAD, 1);
    // A key pressed during loading ends the process: let the worker finish
    // the image in hand before the program's static data goes away.
    atexit(StopDecodingAhead);
    StartModelReadAhead(model_paths, 2);
}

bool LoadTextures()
{
    if (texture_index >= IMAGES_TO_LOAD) return false;
    StartReadingAhead();
    const char* path = texturess[texture_index];
    if (image_prefetch) {
        ImagePixels image = TakePrefetchedImage(image_prefetch, texture_index);
        textures[texture_index] = UploadImage(path, image);
        RecycleImage(image_prefetch, std::move(image));
    } else {
        textures[texture_index] = LoadTexture(path);
    }
    texture_index += 1;
    if (texture_index == IMAGES_TO_LOAD) {
        StopDecodingAhead();
        UpdateImageFiltering();
    }
    return true;
}

bool Load3DAssets()
{
    // Each import takes one importer of a pool of three for good.
    static bool imported = false;
    if (imported) return true;
    imported = true;
    kapsule = Import3DFromFile(model_paths[0]);
    LoadGLTextures(kapsule);
    zandothree = Import3DFromFile(model_paths[1]);
    LoadGLTextures(zandothree);
    StopModelReadAhead();
    return true;
}

void Loader()
{
    if (assets_loaded) return;
    StartReadingAhead();

    skip_frames_count += 1;
    if (skip_frames_count >= skip_frames) {
        skip_frames_count = 0;
        if (LoadShaders()) return;
        if (LoadTextures()) return;
        Load3DAssets();
        WarmUpKapsule();
        assets_loaded = true;
        return;
    }

    glClearColor(1.0f, 1.0f, 0.96f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    glutSwapBuffers();
    glutPostRedisplay();
}
