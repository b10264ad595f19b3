/*
 * Keeps items as raw bytes in one heap block and finds each by multiplying its index by item_size.
 * Growth goes through vector_reserve and vector_alloc_or_exit, so callers get no error to check: a
 * failed allocation ends the process. The inserting operations first ask vector_owns whether their
 * source lies in that same block; if so, they call themselves again with a detached copy and then
 * free it. Past that check the block may move without harming the source.
 */
#include "toolkit/vector.h"

#include <assert.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// (Re)allocates storage for `count` items of `item_size` bytes. Storage
// failures end the process like the record allocation does: there is no
// caller that could recover from a half-grown list. A count whose byte size
// does not fit in a size_t can never be allocated and is reported the same way.
static void* vector_alloc_or_exit(void* old, size_t count, size_t item_size, int line)
{
    void* p = NULL;
    // Dividing rather than multiplying keeps the test itself from overflowing, and relies on
    // item_size not being 0. For a count that is too large, p stays null and takes the same exit
    // as a failed realloc.
    if (count <= SIZE_MAX / item_size) {
        size_t bytes = count * item_size;
        // A realloc of 0 bytes may return null, which would pass for a failure, so at least one
        // byte is requested. Shrinking an empty vector gets here with count 0.
        p = realloc(old, bytes ? bytes : 1);
    }
    if (!p) {
        fprintf(stderr, "line %d: No more memory for allocating data\n", line);
        exit(EXIT_FAILURE);
    }
    return p;
}

static char* vector_slot(const vector_t* self, size_t index)
{
    return (char*)self->items + index * self->item_size;
}

vector_t* vector_new(size_t item_size)
{
    assert(item_size);
    vector_t* self = (vector_t*)malloc(sizeof(vector_t));
    if (!self) {
        fprintf(stderr, "line %d: No more memory for allocating data\n", __LINE__);
        exit(EXIT_FAILURE);
    }
    self->item_size = item_size;
    self->size = 0;
    self->capacity = 1;
    self->items = vector_alloc_or_exit(NULL, 1, item_size, __LINE__);
    return self;
}

void vector_delete(vector_t* self)
{
    assert(self);
    free(self->items);
    free(self);
}

const void* vector_get(const vector_t* self, size_t index)
{
    assert(self);
    assert(self->size);
    assert(index < self->size);
    return vector_slot(self, index);
}

const void* vector_front(const vector_t* self)
{
    assert(self);
    assert(self->size);
    return vector_get(self, 0);
}

const void* vector_back(const vector_t* self)
{
    assert(self);
    // On an empty vector, size - 1 would wrap to the largest size_t.
    assert(self->size);
    return vector_get(self, self->size - 1);
}

// Linear search. The sought item is cmp's first argument, and a result of 0 counts as a match.
int vector_contains(const vector_t* self, const void* item, int (*cmp)(const void*, const void*))
{
    assert(self);
    for (size_t i = 0; i < self->size; ++i)
        if ((*cmp)(item, vector_slot(self, i)) == 0) return 1;
    return 0;
}

int vector_empty(const vector_t* self)
{
    assert(self);
    return self->size == 0;
}

size_t vector_size(const vector_t* self)
{
    assert(self);
    return self->size;
}

// Only ever grows the storage; a request at or below the current capacity does nothing, and size
// is left alone.
void vector_reserve(vector_t* self, size_t size)
{
    assert(self);
    if (self->capacity < size) {
        self->items = vector_alloc_or_exit(self->items, size, self->item_size, __LINE__);
        self->capacity = size;
    }
}

size_t vector_capacity(const vector_t* self)
{
    assert(self);
    return self->capacity;
}

void vector_shrink(vector_t* self)
{
    assert(self);
    if (self->capacity > self->size)
        self->items = vector_alloc_or_exit(self->items, self->size, self->item_size, __LINE__);
    self->capacity = self->size;
}

void vector_clear(vector_t* self)
{
    assert(self);
    self->size = 0;
}

void vector_set(vector_t* self, size_t index, const void* item)
{
    assert(self);
    assert(self->size);
    assert(index < self->size);
    memmove(vector_slot(self, index), item, self->item_size);  // item may be the slot itself
}

// True if `p` points into the vector's own storage.
static int vector_owns(const vector_t* self, const void* p)
{
    const char* begin = (const char*)self->items;
    const char* q = (const char*)p;
    // The range spans the capacity, not just the size, because spare slots move with the block
    // too.
    return q >= begin && q < begin + self->capacity * self->item_size;
}

// Items copied in from the vector's own storage would be moved or freed
// under the copy; they are taken out to a buffer of their own first.
static void* vector_detach(const vector_t* self, const void* data, size_t count)
{
    void* copy = vector_alloc_or_exit(NULL, count, self->item_size, __LINE__);
    memcpy(copy, data, count * self->item_size);
    return copy;
}

void vector_insert(vector_t* self, size_t index, const void* item)
{
    assert(self);
    assert(index <= self->size);
    if (vector_owns(self, item)) {
        void* copy = vector_detach(self, item, 1);
        // The copy lies outside the storage, so this inner call fails the ownership test and goes
        // no deeper.
        vector_insert(self, index, copy);
        free(copy);
        return;
    }
    if (self->capacity <= self->size) {
        // A vector shrunk to nothing has capacity 0; doubling that would
        // leave no room, so it grows to one item instead.
        vector_reserve(self, self->capacity ? 2 * self->capacity : 1);
    }
    // Inserting at 1 among 4 items moves 3 items from slot 1 to slot 2. The ranges overlap, hence
    // memmove. An insertion at the end has nothing to move.
    if (index < self->size)
        memmove(vector_slot(self, index + 1), vector_slot(self, index),
                (self->size - index) * self->item_size);
    // Size goes up first because vector_set requires index < size, which an insertion at the end
    // would not meet yet.
    self->size++;
    vector_set(self, index, item);
}

// Removes the half-open range from first up to, but not including, last. Erasing 1 to 3 of 5 items
// moves slots 3 and 4 down to 1 and 2 and leaves size 3; capacity stays.
void vector_erase_range(vector_t* self, size_t first, size_t last)
{
    assert(self);
    assert(first < self->size);
    assert(last < self->size+1);
    assert(first < last);
    memmove(vector_slot(self, first), vector_slot(self, last),
            (self->size - last) * self->item_size);
    self->size -= (last - first);
}

void vector_erase(vector_t* self, size_t index)
{
    assert(self);
    assert(index < self->size);
    vector_erase_range(self, index, index + 1);
}

void vector_push_back(vector_t* self, const void* item)
{
    // A null vector is reported by vector_insert's own check.
    vector_insert(self, self ? self->size : 0, item);
}

void vector_pop_back(vector_t* self)
{
    assert(self);
    assert(self->size);
    self->size--;
}

void vector_resize(vector_t* self, size_t size)
{
    assert(self);
    if (size > self->capacity) {
        vector_reserve(self, size);
        // The capacity was too small, so vector_reserve has just made it exactly the requested
        // size. Nothing fills the slots gained.
        self->size = self->capacity;
    } else {
        self->size = size;
    }
}

void vector_push_back_data(vector_t* self, const void* data, size_t count)
{
    assert(self);
    assert(data);
    assert(count);
    if (vector_owns(self, data)) {
        void* copy = vector_detach(self, data, count);
        vector_push_back_data(self, copy, count);
        free(copy);
        return;
    }
    // Reserving must come before the slot address is computed, since it can move the block.
    if (self->capacity < self->size + count) vector_reserve(self, self->size + count);
    memcpy(vector_slot(self, self->size), data, count * self->item_size);
    self->size += count;
}

void vector_insert_data(vector_t* self, size_t index, const void* data, size_t count)
{
    assert(self);
    assert(index <= self->size);
    assert(data);
    assert(count);
    if (vector_owns(self, data)) {
        void* copy = vector_detach(self, data, count);
        vector_insert_data(self, index, copy, count);
        free(copy);
        return;
    }
    if (self->capacity < self->size + count) vector_reserve(self, self->size + count);
    // Opens a gap of `count` slots at index; at index == size this moves zero bytes.
    memmove(vector_slot(self, index + count), vector_slot(self, index),
            (self->size - index) * self->item_size);
    memcpy(vector_slot(self, index), data, count * self->item_size);
    self->size += count;
}

void vector_sort(vector_t* self, int (*cmp)(const void*, const void*))
{
    assert(self);
    assert(self->size);
    qsort(self->items, self->size, self->item_size, cmp);
}
