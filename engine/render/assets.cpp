#include "engine/render/assets.h"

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
