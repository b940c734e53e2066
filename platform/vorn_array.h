// platform/vorn_array.h: the platform library's own growable array (the game's layout).
#pragma once

struct vorn_array {
    void *data;
    int capacity;
    int count;
    int elem_size;
};

// Copies one element in, or zero-fills it when source is null; doubles the storage when
// full (capacity 16 at first). 0 when it could not grow (nothing changed).
int vorn_array_append(vorn_array *array, const void *source);
void vorn_array_free(vorn_array *array);
