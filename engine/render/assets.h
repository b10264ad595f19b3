// The asset tables: the shader programs and images the scenes use, indexed
// by the enumerations below. The loader scene (engine/scenes/loader.h) fills
// them a little per frame once the window is open; nothing is loaded before.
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

// Sets the minifying filter of the loaded pictures that are drawn at screen
// scale for the current window size: level 0 only (GL_LINEAR) while the
// window holds the whole picture, the mipmap chain (GL_LINEAR_MIPMAP_LINEAR,
// as loaded) in a smaller window. Called after loading and on every reshape;
// the texture binding of the active unit is left as it was.
void UpdateImageFiltering();
