// core/growable_array.cpp
#include "core/growable_array.h"
#include "core/mem.h"
#include <cstdlib>
#include <cstring>

// Keeps elements of one fixed byte size back to back in a heap block that doubles when full, and
// moves them with plain byte copies. Create must come first, because append grows by doubling the
// capacity and so needs it above zero. Insert is built on append and shares its growth path;
// either call may move the block, which makes pointers got earlier from growable_array_at stale.
void growable_array_create(growable_array *array, int elem_size)
{
    array->data = mem_alloc((size_t)GROWABLE_ARRAY_INITIAL * elem_size);
    array->capacity = GROWABLE_ARRAY_INITIAL;
    array->count = 0;
    array->elem_size = elem_size;
}

void growable_array_free(growable_array *array)
{
    free(array->data);
    array->data = nullptr;
    array->capacity = array->count = 0;
}

int growable_array_append(growable_array *array, const void *source)
{
    if (array->count == array->capacity) {
        // A failed reallocation leaves the array as it was; the caller decides.
        void *grown = realloc(array->data, (size_t)2 * array->capacity * array->elem_size);
        if (!grown)
            return 0;
        array->data = grown;
        array->capacity *= 2;
    }
    char *slot = (char *)array->data + (size_t)array->count * array->elem_size;
    if (source)
        memcpy(slot, source, array->elem_size);
    else
        memset(slot, 0, array->elem_size);
    array->count++;
    return 1;
}

void *growable_array_at(const growable_array *array, int i)
{
    if (i < 0 || i >= array->count)
        return nullptr;
    return (char *)array->data + (size_t)i * array->elem_size;
}

int growable_array_insert(growable_array *array, int i, const void *source)
{
    // Without the append's slot the move would overwrite the last element.
    if (!growable_array_append(array, source))
        return 0;
    // An index that is negative or at or past the old end leaves the new element last, where
    // append put it.
    if (i < 0 || i >= array->count - 1)
        return 1;
    char *base = (char *)array->data;
    size_t e = array->elem_size;
    char *last = base + (size_t)(array->count - 1) * e;
    char element[256];
    char *held = e <= sizeof element ? element : (char *)mem_alloc(e);
    memcpy(held, last, e);
    // With count 5 after the append and i = 1, elements 1..3 move to 2..4, over the appended one,
    // which is why it was copied out first.
    memmove(base + (i + 1) * e, base + i * e, (size_t)(array->count - 1 - i) * e);
    memcpy(base + i * e, held, e);
    if (held != element)
        free(held);
    return 1;
}

void growable_array_remove(growable_array *array, int i)
{
    if (i < 0 || i >= array->count)
        return;
    char *base = (char *)array->data;
    size_t e = array->elem_size;
    memmove(base + i * e, base + (i + 1) * e, (size_t)(array->count - 1 - i) * e);
    array->count--;
}

void growable_array_merge_ints(const growable_array *a, const growable_array *b, growable_array *out)
{
    // Emptied before the inputs are read, so out must be neither a nor b.
    out->count = 0;
    const int *pa = (const int *)a->data, *pb = (const int *)b->data;
    int i = 0, j = 0;
    while (i < a->count || j < b->count) {
        int v;
        // Equal heads reach the last branch, which advances both sides: {1, 3} and {3, 4} give 1,
        // 3, 4.
        if (j >= b->count || (i < a->count && pa[i] < pb[j]))
            v = pa[i++];
        else if (i >= a->count || pb[j] < pa[i])
            v = pb[j++];
        else {
            v = pa[i++];
            j++;
        }
        growable_array_append(out, &v);
    }
}
