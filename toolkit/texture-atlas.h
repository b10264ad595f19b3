// texture_atlas_t: one CPU-side image plus the GL texture made from it, into
// which small images (glyph bitmaps) are packed.
//
// Space is handed out by a skyline packer. The skyline is a left-to-right
// list of segments (ivec3: x = left column, z = width, y = first free row
// below everything allocated over that segment). A request is placed where
// its bottom edge y + height is smallest; ties go to the position that starts
// on the narrower segment, then to the leftmost one. Rows count downward from
// row 0, which is the first row given to the texture (t = 0).
//
// A one-pixel border on every side (column 0, row 0, column width-1, row
// height-1) is never handed out, so a new atlas has the single segment
// {1, 1, width-2}. A request that fits nowhere returns {-1, -1, 0, 0} and
// changes nothing.
//
// Regions are never freed one by one; texture_atlas_clear frees them all.
// The image stays in CPU memory for the atlas's life, and every upload
// re-specifies the whole texture.
//
// Out of memory: "line %d: No more memory for allocating data\n" on stderr,
// exit status 1.
#pragma once

#include <stddef.h>

#include "toolkit/vec234.h"
#include "toolkit/vector.h"

typedef struct texture_atlas_t {
    vector_t*      nodes;   // ivec3 skyline segments, left to right
    size_t         width;   // image width in pixels
    size_t         height;  // image height in pixels
    size_t         depth;   // bytes per pixel: 1, 3 or 4
    size_t         used;    // sum of width x height of the regions handed out
    unsigned int   id;      // GL texture name, 0 until the first upload
    unsigned char* data;    // width x height x depth bytes, row 0 first
} texture_atlas_t;

// A zero-filled atlas. Precondition: depth is 1, 3 or 4.
texture_atlas_t* texture_atlas_new(const size_t width, const size_t height,
                                   const size_t depth);

// Frees the skyline, the image, the GL texture if one was made, the record.
void texture_atlas_delete(texture_atlas_t* self);

// (Re)creates the GL texture from the whole image: clamp-to-edge, linear
// filtering; GL_ALPHA for depth 1, GL_RGB for 3, GL_RGBA (from BGRA) for 4.
// The texture stays bound to GL_TEXTURE_2D.
void texture_atlas_upload(texture_atlas_t* self);

// Allocates a width x height region: {x, y, width, height}, or
// {-1, -1, 0, 0} when it fits nowhere.
ivec4 texture_atlas_get_region(texture_atlas_t* self, const size_t width,
                               const size_t height);

// Copies width x height pixels into the image at (x, y). Row i comes from
// data + i * stride (stride in bytes; 0 repeats the first row). The block must
// lie inside the border.
void texture_atlas_set_region(texture_atlas_t* self, const size_t x, const size_t y,
                              const size_t width, const size_t height,
                              const unsigned char* data, const size_t stride);

// Forgets every region and zeroes the image; keeps the GL texture name (the
// texture itself changes only at the next upload).
void texture_atlas_clear(texture_atlas_t* self);

// Internal, exposed for tests: the row at which a width x height region
// starting at skyline node `index` would sit, or -1 if it would cross the
// right or bottom border.
int texture_atlas_fit(texture_atlas_t* self, const size_t index,
                      const size_t width, const size_t height);

// Internal: joins neighbouring skyline nodes of equal y.
void texture_atlas_merge(texture_atlas_t* self);
