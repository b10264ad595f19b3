// Scene 0, the loader: fills the asset tables (engine/render/assets.h) a
// little per frame while a plain loading screen is shown.
//
// Nothing is loaded before the window opens. The loader loads one item on
// every tenth call: the shader programs of slots 1 to 9, then images 0 to 35,
// then both models in one go; 46 items, so assets_loaded becomes true on the
// 460th call. The other nine calls of ten clear the window to a pale cream
// and swap, so the window keeps being redrawn while loading.
#pragma once

// Loader progress (shader_index, the shader cursor, is in
// engine/render/shaders.h).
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
