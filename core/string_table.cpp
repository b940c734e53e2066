// core/string_table.cpp
#include "core/string_table.h"
#include "core/mem.h"
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Texts live in large chunks that are never moved or freed, so a new text rarely costs an
// allocation; a hashed table of pointers finds the kept copy.
constexpr size_t STRING_CHUNK_BYTES = 64 * 1024;

struct string_chunk {
    string_chunk *previous;  // every chunk stays reachable
    size_t used, size;
    char text[1];
};

static string_chunk *string_chunks;
static const char **string_slots;  // open addressing, a power of two long
static size_t string_slot_count, string_count;

static uint64_t string_hash(const char *text, size_t n)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; i++)
        h = (h ^ (unsigned char)text[i]) * 1099511628211ull;
    return h;
}

static void string_slots_grow(void)
{
    size_t count = string_slot_count ? string_slot_count * 2 : 1024;
    const char **slots = (const char **)mem_alloc(sizeof(char *) * count);
    std::memset(slots, 0, sizeof(char *) * count);
    for (size_t i = 0; i < string_slot_count; i++) {
        const char *s = string_slots[i];
        if (!s)
            continue;
        size_t k = string_hash(s, strlen(s)) & (count - 1);
        while (slots[k])
            k = (k + 1) & (count - 1);
        slots[k] = s;
    }
    free(string_slots);
    string_slots = slots;
    string_slot_count = count;
}

static char *string_store(const char *text, size_t n)
{
    string_chunk *c = string_chunks;
    if (!c || c->size - c->used < n) {
        size_t size = n > STRING_CHUNK_BYTES ? n : STRING_CHUNK_BYTES;
        c = (string_chunk *)mem_alloc(sizeof(string_chunk) + size);
        c->previous = string_chunks;
        c->used = 0;
        c->size = size;
        // A text longer than a chunk gets one of its own behind the current one.
        if (string_chunks && n > STRING_CHUNK_BYTES) {
            c->previous = string_chunks->previous;
            string_chunks->previous = c;
        } else {
            string_chunks = c;
        }
    }
    char *copy = c->text + c->used;
    std::memcpy(copy, text, n);
    c->used += n;
    return copy;
}

const char *string_intern(const char *text)
{
    size_t n = strlen(text) + 1;
    if (2 * (string_count + 1) > string_slot_count)
        string_slots_grow();
    size_t k = string_hash(text, n - 1) & (string_slot_count - 1);
    for (; string_slots[k]; k = (k + 1) & (string_slot_count - 1))
        if (!strcmp(string_slots[k], text))
            return string_slots[k];
    char *copy = string_store(text, n);
    string_slots[k] = copy;
    string_count++;
    return copy;
}
