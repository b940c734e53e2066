// core/heap_sort.h: in-place heap sort, ascending by the comparator, not stable.
#pragma once
#include <cstddef>

typedef int (*heap_sort_compare)(const void *a, const void *b);  // > 0 when a sorts after b

void heap_sort(void *base, int count, int elem_size, heap_sort_compare compare);
