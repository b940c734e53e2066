// core/growable_array.h: the program's one generic array of plain elements.
#pragma once

constexpr int GROWABLE_ARRAY_INITIAL = 16;

struct growable_array {
    void *data;      // the elements, back to back
    int capacity;    // elements the block holds
    int count;       // elements in use
    int elem_size;   // bytes per element
};

void growable_array_create(growable_array *array, int elem_size);  // capacity 16, count 0
void growable_array_free(growable_array *array);
// Copies elem_size bytes from source, or zero-fills when source is null; 0 when the block
// could not grow (the array is then unchanged).
int growable_array_append(growable_array *array, const void *source);
void *growable_array_at(const growable_array *array, int i);  // null outside 0..count-1
int growable_array_insert(growable_array *array, int i, const void *source);  // 0 when the append failed
void growable_array_remove(growable_array *array, int i);
// out = the union of two ascending arrays of int, each value once (the object and decal grids).
void growable_array_merge_ints(const growable_array *a, const growable_array *b, growable_array *out);
