#include "engine/render/assets.h"

#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdlib>
#include <utility>

#include "engine/models/models.h"
#include "engine/render/image.h"
#include "engine/render/shaders.h"
#include "engine/scenes/scenes.h"

const char* shaderss[10] = {
    "vellumar_shaders/v3f-t2f-c4f.frag",
    "data/shaders/projector",
    "data/shaders/eye",
    "data/shaders/eye_post",
    "data/shaders/fsquad",
    "data/shaders/copquad",
    "data/shaders/redcircle",
    "data/shaders/vhs",
    "data/shaders/yuv2rgb",
    "data/shaders/hex",
};
unsigned int shaders[10] = {0};

const char* texturess[37] = {
    "data/gfx/scene.jpg",      "data/gfx/dude1.jpg",      "data/gfx/dude2.jpg",
    "data/gfx/mask.jpg",       "data/gfx/note.jpg",       "data/gfx/exit.jpg",
    "data/gfx/copkiller1.jpg", "data/gfx/prip1.jpg",      "data/gfx/copkiller2.jpg",
    "data/gfx/prip2.jpg",      "data/gfx/copkiller3.jpg", "data/gfx/prip3.jpg",
    "data/gfx/copkiller4.jpg", "data/gfx/prip4.jpg",      "data/gfx/copkiller5.jpg",
    "data/gfx/prip5.jpg",      "data/gfx/copkiller6.jpg", "data/gfx/prip6.jpg",
    "data/gfx/copkiller7.jpg", "data/gfx/prip7.jpg",      "data/gfx/copkiller8.jpg",
    "data/gfx/prip8.jpg",      "data/gfx/copkiller9.jpg", "data/gfx/prip9.jpg",
    "data/gfx/aegis.jpg",      "data/gfx/ll1.png",        "data/gfx/ll2.png",
    "data/gfx/ll3.png",        "data/gfx/ll4.png",        "data/gfx/ll5.png",
    "data/gfx/grayeye.jpg",    "data/gfx/room1.jpg",      "data/gfx/room2.jpg",
    "data/gfx/room3.jpg",      "data/gfx/orvictext1.png", "data/gfx/zandogon.png",
    "data/gfx/noise.jpg",
};
int textures[36] = {0};
int room_texnum = 0;
bool assets_loaded = false;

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
    if (texture_index == IMAGES_TO_LOAD) StopDecodingAhead();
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
