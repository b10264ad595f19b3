/*
 * Collects vertices and indices in memory, copies them to two GL buffers when needed, and draws
 * them whole or item by item. An item records which run of vertices and indices belongs to one
 * inserted shape, so that it can be drawn or erased alone. Edits touch only the memory side and
 * mark the state; vertex_buffer_render_setup uploads before drawing if the state is not CLEAN.
 * Drawing single items has to happen between render_setup and render_finish, whereas
 * vertex_buffer_render does the whole sequence itself. Stored indices are absolute, so inserting
 * or erasing vertices also rewrites them.
 */
#include "toolkit/vertex-buffer.h"

#include <assert.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// DIRTY means the memory side has changed since the last upload, CLEAN that render_setup has
// nothing to send. A state equal to FROZEN makes vertex_buffer_upload return at once; it is set at
// the start of edits that take several steps.
enum { CLEAN = 0, DIRTY = 1, FROZEN = 2 };

// Unknown types count as 0 bytes, so such an attribute adds nothing to the stride.
static GLsizei vertex_buffer_component_bytes(GLenum type)
{
    switch (type) {
    case GL_BOOL:
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:  return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT: return 2;
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_FLOAT:          return 4;
    default:                return 0;
    }
}

static const char* vertex_buffer_type_name(GLenum type)
{
    switch (type) {
    case GL_BOOL:           return "GL_BOOL";
    case GL_BYTE:           return "GL_BYTE";
    case GL_UNSIGNED_BYTE:  return "GL_UNSIGNED_BYTE";
    case GL_SHORT:          return "GL_SHORT";
    case GL_UNSIGNED_SHORT: return "GL_UNSIGNED_SHORT";
    case GL_INT:            return "GL_INT";
    case GL_UNSIGNED_INT:   return "GL_UNSIGNED_INT";
    case GL_FLOAT:          return "GL_FLOAT";
    default:                return "GL_VOID";
    }
}

// Frees what vertex_buffer_new has made so far; every field is either null
// or owned.
static void vertex_buffer_free(vertex_buffer_t* self)
{
    for (int i = 0; i < MAX_VERTEX_ATTRIBUTE; ++i)
        if (self->attributes[i]) vertex_attribute_delete(self->attributes[i]);
    if (self->vertices) vector_delete(self->vertices);
    if (self->indices) vector_delete(self->indices);
    if (self->items) vector_delete(self->items);
    free(self->format);
    free(self);
}

vertex_buffer_t* vertex_buffer_new(const char* format)
{
    // The zeroed record is what lets vertex_buffer_free run after a failure at any later step:
    // attributes and vectors not made yet are null and get skipped.
    vertex_buffer_t* self = (vertex_buffer_t*)calloc(1, sizeof(vertex_buffer_t));
    if (!self) return NULL;
    self->format = strdup(format);
    if (!self->format) {
        free(self);
        return NULL;
    }

    // Descriptions are separated by commas; the search for the next comma
    // starts one character into the current description. A trailing comma
    // leaves an empty description, which fails to parse below.
    const char* start = self->format;
    // At most MAX_VERTEX_ATTRIBUTE descriptions are read. Attributes fill the array from the
    // front, so other loops can stop at the first null entry.
    for (int i = 0; i < MAX_VERTEX_ATTRIBUTE; ++i) {
        const char* end = *start ? strchr(start + 1, ',') : NULL;
        char* description = end ? strndup(start, (size_t)(end - start)) : strdup(start);
        if (!description) {
            vertex_buffer_free(self);
            return NULL;
        }
        self->attributes[i] = vertex_attribute_parse(description);
        free(description);
        // A layout with a hole in it would put every later attribute at the
        // wrong offset; refuse the whole format (the reason is printed).
        if (!self->attributes[i]) {
            vertex_buffer_free(self);
            return NULL;
        }
        if (!end) break;
        start = end + 1;
    }

    GLsizei stride = 0;
    for (int i = 0; i < MAX_VERTEX_ATTRIBUTE && self->attributes[i]; ++i) {
        vertex_attribute_t* attribute = self->attributes[i];
        // Each attribute starts where the previous ones end. With "a:3f,b:2f,c:4B" the offsets are
        // 0, 12 and 20, and the stride ends up as 24.
        attribute->pointer = (GLvoid*)(uintptr_t)stride;
        stride += attribute->size * vertex_buffer_component_bytes(attribute->type);
    }
    // A second pass is needed because the stride is the sum over the whole layout, known only once
    // the first loop has finished.
    for (int i = 0; i < MAX_VERTEX_ATTRIBUTE && self->attributes[i]; ++i)
        self->attributes[i]->stride = stride;

    // A layout of unknown types only has no bytes; its vertices still need a
    // non-zero item size for the vector.
    self->vertices = vector_new(stride ? (size_t)stride : 1);
    self->indices = vector_new(sizeof(GLuint));
    self->items = vector_new(sizeof(ivec4));
    self->vertices_id = 0;
    self->indices_id = 0;
    self->GPU_vsize = 0;
    self->GPU_isize = 0;
    self->state = DIRTY;
    self->mode = GL_TRIANGLES;
    return self;
}

// Needs the GL context current if an upload has taken place; an id of 0 means that buffer was
// never generated.
void vertex_buffer_delete(vertex_buffer_t* self)
{
    assert( self );
    if (self->vertices_id) glDeleteBuffers(1, &self->vertices_id);
    if (self->indices_id) glDeleteBuffers(1, &self->indices_id);
    vertex_buffer_free(self);
}

const char* vertex_buffer_format(const vertex_buffer_t* self)
{
    assert( self );
    return self->format;
}

// Counts items, not vertices or indices.
size_t vertex_buffer_size(const vertex_buffer_t* self)
{
    assert( self );
    return vector_size(self->items);
}

void vertex_buffer_print(vertex_buffer_t* self)
{
    assert( self );
    fprintf(stderr, "%ld vertices, %ld indices\n", (long)vector_size(self->vertices),
            (long)vector_size(self->indices));
    for (int i = 0; i < MAX_VERTEX_ATTRIBUTE && self->attributes[i]; ++i) {
        const vertex_attribute_t* attribute = self->attributes[i];
        // The pointer field holds a byte offset, so the value after the plus sign is the
        // attribute's place inside a vertex.
        fprintf(stderr, "%s : %dx%s (+%p)\n", attribute->name, attribute->size,
                vertex_buffer_type_name(attribute->type), attribute->pointer);
    }
}

// Storage is re-specified only when the byte size changes; otherwise the
// existing storage is overwritten in place.
static void vertex_buffer_upload_one(GLenum target, GLuint id, const vector_t* data,
                                     size_t bytes, size_t* gpu_size)
{
    glBindBuffer(target, id);
    // gpu_size remembers the byte size last given to glBufferData. Going from 8 to 10 vertices of
    // 24 bytes (192 to 240) specifies new storage, while changing values among the same 8
    // overwrites it.
    if (bytes != *gpu_size) {
        glBufferData(target, (GLsizeiptr)bytes, data->items, GL_DYNAMIC_DRAW);
        *gpu_size = bytes;
    } else {
        glBufferSubData(target, 0, (GLsizeiptr)bytes, data->items);
    }
    glBindBuffer(target, 0);
}

// Creates the GL buffers on first use, so a vertex buffer can be built and filled before that. It
// leaves the state alone; render_setup is what marks it CLEAN. Both targets are unbound on return
// unless the state was FROZEN.
void vertex_buffer_upload(vertex_buffer_t* self)
{
    assert( self );
    if (self->state == FROZEN) return;
    if (!self->vertices_id) glGenBuffers(1, &self->vertices_id);
    if (!self->indices_id) glGenBuffers(1, &self->indices_id);

    size_t vsize = vector_size(self->vertices) * self->vertices->item_size;
    size_t isize = vector_size(self->indices) * self->indices->item_size;
    vertex_buffer_upload_one(GL_ARRAY_BUFFER, self->vertices_id, self->vertices, vsize,
                             &self->GPU_vsize);
    vertex_buffer_upload_one(GL_ELEMENT_ARRAY_BUFFER, self->indices_id, self->indices, isize,
                             &self->GPU_isize);
}

// Empties the lists but keeps their capacity and the GL buffers, ready for refilling. The GL
// contents stay as they were until the next upload.
void vertex_buffer_clear(vertex_buffer_t* self)
{
    assert( self );
    self->state = FROZEN;
    vector_clear(self->indices);
    vector_clear(self->vertices);
    vector_clear(self->items);
    self->state = DIRTY;
}

void vertex_buffer_render_setup(vertex_buffer_t* self, GLenum mode)
{
    assert( self );
    if (self->state != CLEAN) {
        vertex_buffer_upload(self);
        self->state = CLEAN;
    }
    // Must follow the upload, which ends by binding 0. It must also precede the attribute calls,
    // because each records the buffer bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, self->vertices_id);
    for (int i = 0; i < MAX_VERTEX_ATTRIBUTE && self->attributes[i]; ++i)
        vertex_attribute_enable(self->attributes[i]);
    if (vector_size(self->indices))
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, self->indices_id);
    // Kept for vertex_buffer_render_item, which takes no mode of its own.
    self->mode = mode;
}

void vertex_buffer_render_finish(vertex_buffer_t* self)
{
    (void)self;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Uses the bindings and mode left by vertex_buffer_render_setup. If the buffer holds indices the
// item is drawn through them, otherwise as a plain run of vertices; with neither, nothing is
// drawn.
void vertex_buffer_render_item(vertex_buffer_t* self, size_t index)
{
    assert( self );
    assert( index < vector_size( self->items ) );
    const ivec4* item = (const ivec4*)vector_get(self->items, index);
    if (vector_size(self->indices)) {
        // With an element buffer bound, the last argument is a byte offset: istart 6 with 4-byte
        // indices gives 24.
        glDrawElements(self->mode, item->icount, GL_UNSIGNED_INT,
                       (const GLvoid*)(uintptr_t)(item->istart * sizeof(GLuint)));
    } else if (vector_size(self->vertices)) {
        glDrawArrays(self->mode, item->vstart, item->vcount);
    }
}

// Draws the entire contents in one call and ignores the item records, so the order of the items
// has no effect here.
void vertex_buffer_render(vertex_buffer_t* self, GLenum mode)
{
    assert( self );
    size_t vcount = vector_size(self->vertices);
    size_t icount = vector_size(self->indices);
    vertex_buffer_render_setup(self, mode);
    if (icount) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, self->indices_id);
        glDrawElements(mode, (GLsizei)icount, GL_UNSIGNED_INT, 0);
    } else {
        glDrawArrays(mode, 0, (GLsizei)vcount);
    }
    vertex_buffer_render_finish(self);
}

// Appends the indices as given, without adding a vertex offset and without creating an item;
// vertex_buffer_insert does both around this call. The count must not be 0.
void vertex_buffer_push_back_indices(vertex_buffer_t* self, const GLuint* indices,
                                     const size_t icount)
{
    assert( self );
    self->state |= DIRTY;
    vector_push_back_data(self->indices, indices, icount);
}

void vertex_buffer_push_back_vertices(vertex_buffer_t* self, const void* vertices,
                                      const size_t vcount)
{
    assert( self );
    self->state |= DIRTY;
    vector_push_back_data(self->vertices, vertices, vcount);
}

void vertex_buffer_insert_indices(vertex_buffer_t* self, const size_t index,
                                  const GLuint* indices, const size_t icount)
{
    assert( self );
    assert( self->indices );
    assert( index < self->indices->size+1 );
    self->state |= DIRTY;
    vector_insert_data(self->indices, index, indices, icount);
}

// Inserting 2 vertices at 4 turns a stored index 5 into 7 and leaves 3 as it is. An insertion at
// the very end is allowed.
void vertex_buffer_insert_vertices(vertex_buffer_t* self, const size_t index,
                                   const void* vertices, const size_t vcount)
{
    assert( self );
    assert( self->vertices );
    assert( index < self->vertices->size+1 );
    self->state |= DIRTY;
    // Stored indices that name the vertex at `index` or a later one move up
    // with their vertices.
    GLuint* stored = (GLuint*)self->indices->items;
    for (size_t i = 0; i < vector_size(self->indices); ++i)
        if (stored[i] >= index) stored[i] += (GLuint)vcount;
    vector_insert_data(self->vertices, index, vertices, vcount);
}

void vertex_buffer_erase_indices(vertex_buffer_t* self, const size_t first,
                                 const size_t last)
{
    assert( self );
    assert( self->indices );
    assert( first < self->indices->size );
    assert( (last) <= self->indices->size );
    self->state |= DIRTY;
    vector_erase_range(self->indices, first, last);
}

// Closes the gap in the vertices and lowers stored indices above `first` by the number removed.
// Indices that name the removed vertices should be erased beforehand, as vertex_buffer_erase does.
void vertex_buffer_erase_vertices(vertex_buffer_t* self, const size_t first,
                                  const size_t last)
{
    assert( self );
    assert( self->vertices );
    assert( first < self->vertices->size );
    assert( last <= self->vertices->size );
    assert( last > first );
    self->state |= DIRTY;
    GLuint* stored = (GLuint*)self->indices->items;
    for (size_t i = 0; i < vector_size(self->indices); ++i)
        if (stored[i] > first) stored[i] -= (GLuint)(last - first);
    vector_erase_range(self->vertices, first, last);
}

// Adds the item at the end of the list and returns its position there.
size_t vertex_buffer_push_back(vertex_buffer_t* self, const void* vertices,
                               const size_t vcount, const GLuint* indices,
                               const size_t icount)
{
    assert( self );
    return vertex_buffer_insert(self, vector_size(self->items), vertices, vcount, indices,
                                icount);
}

// `index` places only the item record in the list; the vertices and indices themselves go to the
// end of their arrays. Item order can therefore differ from storage order. Both counts must be at
// least 1, since the vector's block append asserts it.
size_t vertex_buffer_insert(vertex_buffer_t* self, const size_t index,
                            const void* vertices, const size_t vcount,
                            const GLuint* indices, const size_t icount)
{
    assert( self );
    assert( vertices );
    assert( indices );
    self->state = FROZEN;

    // Both starts are read before their append, while the old size is still the position of the
    // first new element.
    size_t vstart = vector_size(self->vertices);
    vertex_buffer_push_back_vertices(self, vertices, vcount);
    size_t istart = vector_size(self->indices);
    vertex_buffer_push_back_indices(self, indices, icount);

    // Indices come relative to the item's first vertex.
    GLuint* stored = (GLuint*)self->indices->items + istart;
    // With 4 vertices and 6 indices already stored, a new quad's indices 0 to 3 become 4 to 7, and
    // its record is vstart 4, vcount 4, istart 6, icount 6.
    for (size_t i = 0; i < icount; ++i) stored[i] += (GLuint)vstart;

    ivec4 item = {{(int)vstart, (int)vcount, (int)istart, (int)icount}};
    vector_insert(self->items, index, &item);

    // The append helpers OR DIRTY into the state, so this plain assignment is what brings it back
    // to exactly DIRTY.
    self->state = DIRTY;
    return index;
}

// Removes one item with its vertices and indices. Positions of later items in the list drop by
// one, so positions a caller has kept for them must be adjusted.
void vertex_buffer_erase(vertex_buffer_t* self, const size_t index)
{
    assert( self );
    assert( index < vector_size( self->items ) );
    // Taken by value because the records are changed and moved below, while the original ranges
    // are still needed.
    const ivec4 item = *(const ivec4*)vector_get(self->items, index);
    const int vstart = item.vstart, vcount = item.vcount;
    const int istart = item.istart, icount = item.icount;

    ivec4* items = (ivec4*)self->items->items;
    for (size_t i = 0; i < vector_size(self->items); ++i) {
        // Compares storage position, not list position, as the two can differ. Vertices and
        // indices are appended together, so an item with a later vstart also has a later istart.
        // Erasing the first of two quads turns the second's vstart 4 and istart 6 into 0 and 0.
        if (items[i].vstart > vstart) {
            items[i].vstart -= vcount;
            items[i].istart -= icount;
        }
    }

    self->state = FROZEN;
    // The item's own indices go first, so the vertex step renumbers only those of other items. In
    // the two-quad case, the remaining 4 to 7 become 0 to 3.
    vertex_buffer_erase_indices(self, (size_t)istart, (size_t)(istart + icount));
    vertex_buffer_erase_vertices(self, (size_t)vstart, (size_t)(vstart + vcount));
    vector_erase(self->items, index);
    self->state = DIRTY;
}
