// The asset tables (shader programs and images, indexed by the enumerations
// the scenes use) and the loader scene, which loads them a little per frame.
//
// Nothing is loaded before the window opens. Scene 0, the loader, loads one
// item on every tenth call: the shader programs of slots 1 to 9, then images
// 0 to 35, then both models in one go; 46 items, so assets_loaded becomes
// true on the 460th call. The other nine calls of ten clear the window to a
// pale cream and swap, so the window keeps being redrawn while loading.
#pragma once

// Shader table slots. Slot 0 names the console's fragment shader, which
// start-up loads itself; the loader builds slots 1 to 9.
enum shaderi {
    nannanna = 0,
    projector,
    eye,
    eye_post,
    fsquad,
    copquad,
    redcircle,
    vhs,
    yuv2rgb,
    hex,
};

// Image table entries. Runs are consecutive so scenes can step through them.
enum texturi {
    tex_scene = 0,
    tex_dude,
    tex_dude2,
    tex_mask,
    tex_note,
    tex_exit,
    tex_copkiller,
    tex_prip,
    tex_copkiller2,
    tex_prip2,
    tex_copkiller3,
    tex_prip3,
    tex_copkiller4,
    tex_prip4,
    tex_copkiller5,
    tex_prip5,
    tex_copkiller6,
    tex_prip6,
    tex_copkiller7,
    tex_prip7,
    tex_copkiller8,
    tex_prip8,
    tex_copkiller9,
    tex_prip9,
    tex_aegis,
    tex_ll1,
    tex_ll2,
    tex_ll3,
    tex_ll4,
    tex_ll5,
    tex_grayeye,
    tex_room,
    tex_room2,
    tex_room3,
    tex_orvestictext,
    tex_zandogon,
    tex_noise,
};

extern const char* shaderss[10];
extern unsigned int shaders[10];    // GL programs, 0 until loaded
extern const char* texturess[37];
extern int textures[36];            // GL texture names; tex_noise is never loaded
extern int room_texnum;             // 0..2: the room image the eye scene shows
extern bool assets_loaded;          // false until the loader scene has loaded every asset

// Loader progress (shader_index, the shader cursor, is in engine/render/shaders.h).
extern int texture_index;           // next image to load, 0..36
extern const int skip_frames;       // one item every skip_frames calls: 10
extern int skip_frames_count;       // calls since the last loading call

// Scene 0's render callback. A loading call loads one item and draws
// nothing; the others clear to (1.0, 1.0, 0.96, 1.0), swap and ask for the
// next display at once. Once everything is loaded it does nothing at all:
// should scene 0 stay current, the post pass keeps showing the last scene
// image and nothing is loaded twice.
void Loader();

// Loads image texture_index (LoadTexture, rows bottom-up) and moves on; false,
// doing nothing, once images 0 to 35 are in. tex_noise is never loaded.
bool LoadTextures();

// Imports both models and registers their textures (kapsule, then
// zandothree). Imports only on the first call; returns true.
bool Load3DAssets();
