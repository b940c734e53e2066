// platform/vorn_array.cpp
#include "platform/vorn_array.h"
#include <cstdlib>
#include <cstring>

// Appends fixed-size elements to a heap block that doubles when full, which can move it, so
// pointers to elements do not survive an append.
int vorn_array_append(vorn_array *array, const void *source)
{
    if (array->count == array->capacity) {
        int capacity = array->capacity > 0 ? array->capacity * 2 : 16;
        // The result goes into a separate pointer because a failed realloc leaves the old block
        // allocated and still owned by the array.
        void *data = realloc(array->data, (size_t)capacity * (size_t)array->elem_size);
        if (!data)
            return 0;
        array->data = data;
        array->capacity = capacity;
    }
    char *slot = (char *)array->data + (size_t)array->count * (size_t)array->elem_size;
    if (source)
        memcpy(slot, source, (size_t)array->elem_size);
    else
        memset(slot, 0, (size_t)array->elem_size);
    array->count++;
    return 1;
}

void vorn_array_free(vorn_array *array)
{
    free(array->data);
    // elem_size is kept, so the array can be appended to again and starts over at 16.
    array->data = nullptr;
    array->capacity = 0;
    array->count = 0;
}
