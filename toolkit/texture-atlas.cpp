/*
 * Packs small images into one CPU-side image and mirrors that image in a GL texture. A caller
 * reserves a region, copies pixels into it, and uploads once the batch is done; neither of the
 * first two steps touches GL. The skyline list drives the packing: the fit test reads it, and a
 * successful reservation inserts a segment, trims those it covers and merges equal neighbours.
 * Together the segments must cover columns 1 to width-2 without gap or overlap, since the fit test
 * walks them as adjacent.
 */
#include "toolkit/texture-atlas.h"

#include <GL/glew.h>
#include <assert.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The caller passes its own __LINE__, so the message names the allocation that failed rather than
// this helper.
static void texture_atlas_out_of_memory(int line)
{
    fprintf(stderr, "line %d: No more memory for allocating data\n", line);
    exit(EXIT_FAILURE);
}

// Points straight into the vector's storage without a bounds check. Callers check the index first
// and fetch the pointer again after an insert or erase.
static ivec3* texture_atlas_node(texture_atlas_t* self, size_t index)
{
    return (ivec3*)self->nodes->items + index;
}

texture_atlas_t* texture_atlas_new(const size_t width, const size_t height,
                                   const size_t depth)
{
    assert( (depth == 1) || (depth == 3) || (depth == 4) );
    texture_atlas_t* self = (texture_atlas_t*)malloc(sizeof(texture_atlas_t));
    if (!self) texture_atlas_out_of_memory(__LINE__);

    // One-pixel border on every side: the usable columns are 1 .. width-2.
    ivec3 node = {{1, 1, (int)width - 2}};
    self->nodes = vector_new(sizeof(ivec3));
    self->used = 0;
    self->width = width;
    self->height = height;
    self->depth = depth;
    self->id = 0;
    vector_push_back(self->nodes, &node);
    const size_t bytes = width * height * depth;
    // calloc may return null for zero bytes, which would be mistaken for running out of memory, so
    // at least one byte is requested.
    self->data = (unsigned char*)calloc(bytes ? bytes : 1, sizeof(unsigned char));
    if (!self->data) texture_atlas_out_of_memory(__LINE__);
    return self;
}

void texture_atlas_delete(texture_atlas_t* self)
{
    assert( self );
    vector_delete(self->nodes);
    free(self->data);
    // The name is 0 until the first upload, so an atlas that was never uploaded is deleted without
    // a GL call.
    if (self->id) glDeleteTextures(1, &self->id);
    free(self);
}

void texture_atlas_set_region(texture_atlas_t* self, const size_t x, const size_t y,
                              const size_t width, const size_t height,
                              const unsigned char* data, const size_t stride)
{
    assert( self );
    assert( x > 0 );
    assert( y > 0 );
    assert( x < (self->width-1) );
    assert( (x + width) <= (self->width-1) );
    assert( y < (self->height-1) );
    assert( (y + height) <= (self->height-1) );
    const size_t depth = self->depth;
    const size_t row_bytes = width * depth;
    if (row_bytes == 0) return;  // an empty bitmap may come without a buffer
    for (size_t i = 0; i < height; ++i) {
        // Rows in the image are self->width * depth bytes apart, whatever the source stride is.
        // With width 512 and depth 1, a block at (1, 1) starts at byte 513 and its next row at
        // 1025.
        memcpy(self->data + ((y + i) * self->width + x) * depth, data + i * stride,
               row_bytes);
    }
}

// Rests the block on the highest obstacle beneath it by taking the largest y of the segments it
// spans. With segments {1, 6, 5} and {6, 1, 505}, a block 10 wide at index 0 uses up 5 columns at
// y 6, then the other 5 at y 1, and the result is 6.
int texture_atlas_fit(texture_atlas_t* self, const size_t index, const size_t width,
                      const size_t height)
{
    assert( self );
    if (width > INT_MAX || height > INT_MAX) return -1;
    if (index >= vector_size(self->nodes)) return -1;
    const ivec3* node = texture_atlas_node(self, index);
    const long x = node->x;
    // Column width-1 is border, so x + width may equal it but not pass it: in a 512-wide atlas the
    // last usable column is 510.
    if (x + (long)width > (long)self->width - 1) return -1;

    long y = node->y;
    long remaining = (long)width;
    size_t i = index;
    while (remaining > 0) {
        // The skyline covers every usable column, so this only runs out of
        // nodes if the list was damaged; refuse rather than read past it.
        if (i >= vector_size(self->nodes)) return -1;
        node = texture_atlas_node(self, i);
        if (node->y > y) y = node->y;
        if (y + (long)height > (long)self->height - 1) return -1;
        remaining -= node->z;
        ++i;
    }
    return (int)y;
}

void texture_atlas_merge(texture_atlas_t* self)
{
    assert( self );
    // After a merge the index stays put, so the widened node is compared with its new neighbour
    // and a run of equal heights collapses into one. The bound is written i + 1 < size because
    // size - 1 would wrap around on an empty list.
    for (size_t i = 0; i + 1 < vector_size(self->nodes);) {
        ivec3* node = texture_atlas_node(self, i);
        const ivec3* next = texture_atlas_node(self, i + 1);
        if (node->y == next->y) {
            node->z += next->z;
            vector_erase(self->nodes, i + 1);
        } else {
            ++i;
        }
    }
}

ivec4 texture_atlas_get_region(texture_atlas_t* self, const size_t width,
                               const size_t height)
{
    assert( self );
    ivec4 region = {{0, 0, (int)width, (int)height}};
    // Starting at INT_MAX lets the first position that fits become the best so far.
    long best_height = INT_MAX;
    long best_width = INT_MAX;
    long best_index = -1;

    for (size_t i = 0; i < vector_size(self->nodes); ++i) {
        const int y = texture_atlas_fit(self, i, width, height);
        if (y < 0) continue;
        const ivec3* node = texture_atlas_node(self, i);
        const long bottom = (long)y + (long)height;
        // Both comparisons are strict, so on a full tie the earlier node, further left, is kept.
        if (bottom < best_height || (bottom == best_height && node->z < best_width)) {
            best_height = bottom;
            best_width = node->z;
            best_index = (long)i;
            region.x = node->x;
            region.y = y;
        }
    }

    if (best_index == -1) {
        region.x = -1;
        region.y = -1;
        region.width = 0;
        region.height = 0;
        return region;
    }

    // The new segment starts at the chosen node's column, so inserting it before that node keeps
    // the list sorted by x. Its y is the first row below the region.
    ivec3 node = {{region.x, region.y + (int)height, (int)width}};
    vector_insert(self->nodes, (size_t)best_index, &node);

    // Trim or drop the nodes the new one now covers.
    for (size_t i = (size_t)best_index + 1; i < vector_size(self->nodes);) {
        ivec3* current = texture_atlas_node(self, i);
        const ivec3* prev = texture_atlas_node(self, i - 1);
        if (current->x >= prev->x + prev->z) break;
        // The overlap is cut from the left of the old segment. After a 5 x 5 request on {1, 1,
        // 510}, the new node is {1, 6, 5}, shrink is 5 and the old node becomes {6, 1, 505}.
        const int shrink = prev->x + prev->z - current->x;
        current->x += shrink;
        current->z -= shrink;
        if (current->z > 0) break;
        // A fully covered segment goes, and the same index then holds the next one, which is still
        // measured against the new node.
        vector_erase(self->nodes, i);
    }
    texture_atlas_merge(self);
    self->used += width * height;
    return region;
}

void texture_atlas_clear(texture_atlas_t* self)
{
    assert( self );
    assert( self->data );
    ivec3 node = {{1, 1, (int)self->width - 2}};
    // The skyline returns to its starting state, so coordinates handed out earlier may be given to
    // new regions.
    vector_clear(self->nodes);
    self->used = 0;
    vector_push_back(self->nodes, &node);
    memset(self->data, 0, self->width * self->height * self->depth);
}

void texture_atlas_upload(texture_atlas_t* self)
{
    assert( self );
    assert( self->data );
    // The name is created once and reused by later uploads, so texture coordinates and bindings
    // based on it stay usable.
    if (!self->id) glGenTextures(1, &self->id);
    glBindTexture(GL_TEXTURE_2D, self->id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL's default minifying filter expects mipmaps. Only level 0 is supplied here, so the texture
    // would be incomplete without this setting.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Rows are packed tightly: with GL's default 4-byte row alignment an
    // image whose rows are not a multiple of 4 bytes would be read past its
    // end.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLsizei w = (GLsizei)self->width, h = (GLsizei)self->height;
    if (self->depth == 4) {
        // The packed type puts blue in the lowest byte of each 32-bit pixel, so on a little-endian
        // machine the bytes in memory run B, G, R, A.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA,
                     GL_UNSIGNED_INT_8_8_8_8_REV, self->data);
    } else if (self->depth == 3) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_BYTE, self->data);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, w, h, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                     self->data);
    }
}
