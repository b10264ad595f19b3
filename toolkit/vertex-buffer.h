// vertex_buffer_t: interleaved vertices, 32-bit indices and a list of items,
// kept in CPU memory and mirrored lazily into a GL array buffer and a GL
// element buffer.
//
// The vertex layout comes from a format string of up to 16 attribute
// descriptions separated by commas (see vertex-attribute.h), e.g. the
// console's "vertex:3f,tex_coord:2f,color:4f": offsets 0, 12, 20, stride 36.
//
// An item is one contiguous run of vertices plus one contiguous run of
// indices, recorded as an ivec4 {vstart, vcount, istart, icount}. Indices
// passed to vertex_buffer_push_back/insert are relative to the item's first
// vertex; they are stored absolute. Vertices and indices of a new item always
// go to the ends of their arrays; only the item record is placed at the
// requested position.
//
// `state`: 0 clean (GL buffers match), 1 dirty (next render setup uploads),
// 2 frozen (uploads are skipped while an item operation is half done).
// GL objects are made at the first upload, so a buffer can be created and
// filled without a GL context but must be drawn with one current.
//
// Uploads re-specify a GL buffer's storage (glBufferData, GL_DYNAMIC_DRAW)
// only when its byte size changed since the last upload, and overwrite it in
// place (glBufferSubData) otherwise.
//
// Every appending operation needs a count above zero: an item has at least one
// vertex and one index.
#pragma once

#include <GL/glew.h>
#include <stddef.h>

#include "toolkit/vec234.h"
#include "toolkit/vector.h"
#include "toolkit/vertex-attribute.h"

#define MAX_VERTEX_ATTRIBUTE 16

typedef struct vertex_buffer_t {
    char*     format;        // owned copy of the format string
    vector_t* vertices;      // item size = stride of the layout
    GLuint    vertices_id;   // GL array buffer, 0 until the first upload
    vector_t* indices;       // GLuint, absolute vertex numbers
    GLuint    indices_id;    // GL element buffer, 0 until the first upload
    size_t    GPU_vsize;     // bytes last given to the array buffer's storage
    size_t    GPU_isize;     // bytes last given to the element buffer's storage
    GLenum    mode;          // primitive mode of the last render setup
    char      state;         // 0 clean, 1 dirty, 2 frozen
    vector_t* items;         // ivec4 {vstart, vcount, istart, icount}
    vertex_attribute_t* attributes[MAX_VERTEX_ATTRIBUTE];  // layout; rest null
} vertex_buffer_t;

// Parses the layout and creates the three vectors. Returns null when the
// record cannot be allocated or a description of the format does not parse
// (its message has been printed).
vertex_buffer_t* vertex_buffer_new(const char* format);

// Deletes the attributes, the vectors, the GL buffers that exist, the format
// copy and the record.
void vertex_buffer_delete(vertex_buffer_t* self);

const char* vertex_buffer_format(const vertex_buffer_t* self);

// Number of items.
size_t vertex_buffer_size(const vertex_buffer_t* self);

// Dumps the counts and the layout to stderr:
//   "%ld vertices, %ld indices\n" then "%s : %dx%s (+%p)\n" per attribute.
void vertex_buffer_print(vertex_buffer_t* self);

// Mirrors the vectors into the GL buffers (nothing while frozen).
void vertex_buffer_upload(vertex_buffer_t* self);

// Empties vertices, indices and items; keeps the GL names and sizes.
void vertex_buffer_clear(vertex_buffer_t* self);

// Uploads if not clean, binds the buffers and enables the attributes.
void vertex_buffer_render_setup(vertex_buffer_t* self, GLenum mode);

// Binds 0 to the array and element buffer targets.
void vertex_buffer_render_finish(vertex_buffer_t* self);

// Draws one item with the mode of the last setup; only between setup and
// finish.
void vertex_buffer_render_item(vertex_buffer_t* self, size_t index);

// Setup, one draw of everything (indexed if there are indices), finish.
void vertex_buffer_render(vertex_buffer_t* self, GLenum mode);

// Single-array operations: they set the dirty bit. Inserting or erasing
// vertices renumbers the stored indices so they keep naming the same
// vertices; inserting or erasing indices does not renumber anything.
void vertex_buffer_push_back_indices(vertex_buffer_t* self, const GLuint* indices,
                                     const size_t icount);
void vertex_buffer_push_back_vertices(vertex_buffer_t* self, const void* vertices,
                                      const size_t vcount);
void vertex_buffer_insert_indices(vertex_buffer_t* self, const size_t index,
                                  const GLuint* indices, const size_t icount);
void vertex_buffer_insert_vertices(vertex_buffer_t* self, const size_t index,
                                   const void* vertices, const size_t vcount);
void vertex_buffer_erase_indices(vertex_buffer_t* self, const size_t first,
                                 const size_t last);
void vertex_buffer_erase_vertices(vertex_buffer_t* self, const size_t first,
                                  const size_t last);

// Adds one item at the end of the item list; returns its index.
size_t vertex_buffer_push_back(vertex_buffer_t* self, const void* vertices,
                               const size_t vcount, const GLuint* indices,
                               const size_t icount);

// Adds one item whose record goes to item position `index`; returns `index`.
size_t vertex_buffer_insert(vertex_buffer_t* self, const size_t index,
                            const void* vertices, const size_t vcount,
                            const GLuint* indices, const size_t icount);

// Removes item `index` with its vertices and indices; later items' starts and
// stored indices move down accordingly.
void vertex_buffer_erase(vertex_buffer_t* self, const size_t index);
