// core/heap_sort.cpp
#include "core/heap_sort.h"

// Sorts in place by building a heap with the largest element at index 0, then repeatedly swapping
// that root behind the shrinking heap and sifting the new root down. Elements are moved byte by
// byte.
static void swap_bytes(char *a, char *b, int n)
{
    for (int i = 0; i < n; i++) {
        char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

static void sift_down(char *base, int a, int n, int size, heap_sort_compare compare)
{
    int c = 2 * a + 1;
    while (c < n) {
        if (c + 1 < n && compare(base + (size_t)(c + 1) * size, base + (size_t)c * size) > 0)
            c++;
        if (compare(base + (size_t)c * size, base + (size_t)a * size) <= 0)
            return;
        swap_bytes(base + (size_t)c * size, base + (size_t)a * size, size);
        a = c;
        c = 2 * c + 1;
    }
}

void heap_sort(void *base, int count, int elem_size, heap_sort_compare compare)
{
    char *b = (char *)base;
    // Slots from count / 2 on have no children and are heaps already.
    for (int a = count / 2 - 1; a >= 0; a--)
        sift_down(b, a, count, elem_size, compare);
    for (int n = count; n > 0;) {
        n--;
        swap_bytes(b, b + (size_t)n * elem_size, elem_size);
        sift_down(b, 0, n, elem_size, compare);
    }
}
