// vector_t: a growable, contiguous array of fixed-size items copied in and out
// as raw bytes. The vector owns its storage, never what items point to.
//
// Single insertions double the capacity when the storage is full; block
// insertions reserve exactly what they need. Addresses returned by
// vector_get/front/back are valid only until the next operation that can
// reallocate (insert, push_back, reserve, resize, *_data, shrink).
//
// Preconditions are assertions (always active). An allocation failure prints
// "line %d: No more memory for allocating data" and exits with status 1.
#pragma once

#include <stddef.h>

typedef struct vector_t {
    void*  items;      // storage for `capacity` items laid end to end
    size_t capacity;   // items the storage can hold
    size_t size;       // items in use
    size_t item_size;  // bytes per item, never 0
} vector_t;

vector_t*   vector_new(size_t item_size);
void        vector_delete(vector_t* self);
const void* vector_get(const vector_t* self, size_t index);
const void* vector_front(const vector_t* self);
const void* vector_back(const vector_t* self);
int         vector_contains(const vector_t* self, const void* item,
                            int (*cmp)(const void*, const void*));
int         vector_empty(const vector_t* self);
size_t      vector_size(const vector_t* self);
void        vector_reserve(vector_t* self, size_t size);
size_t      vector_capacity(const vector_t* self);
void        vector_shrink(vector_t* self);
void        vector_clear(vector_t* self);
void        vector_set(vector_t* self, size_t index, const void* item);
void        vector_erase(vector_t* self, size_t index);
void        vector_erase_range(vector_t* self, size_t first, size_t last);
void        vector_push_back(vector_t* self, const void* item);
void        vector_pop_back(vector_t* self);
void        vector_resize(vector_t* self, size_t size);
void        vector_insert(vector_t* self, size_t index, const void* item);
void        vector_insert_data(vector_t* self, size_t index, const void* data, size_t count);
void        vector_push_back_data(vector_t* self, const void* data, size_t count);
void        vector_sort(vector_t* self, int (*cmp)(const void*, const void*));
