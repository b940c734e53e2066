// core/string_table.cpp
#include "core/string_table.h"
#include "core/growable_array.h"
#include "core/mem.h"
#include <cstring>

static growable_array string_table;
static int string_table_ready;

const char *string_intern(const char *text)
{
    if (!string_table_ready) {
        growable_array_create(&string_table, sizeof(char *));
        string_table_ready = 1;
    }
    for (int i = 0; i < string_table.count; i++) {
        char *stored = ((char **)string_table.data)[i];
        if (!strcmp(stored, text))
            return stored;
    }
    size_t n = strlen(text) + 1;
    char *copy = (char *)mem_alloc(n);
    memcpy(copy, text, n);
    growable_array_append(&string_table, &copy);  // when it cannot grow the copy is still good
    return copy;
}
