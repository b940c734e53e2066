// tools/data_set.cpp
#include "tools/data_set.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <zlib.h>

// Collects generated files in memory, compresses them on request and formats their text.
// Everything enters through data_set_add, which appends ".gz" before looking for a duplicate, so a
// plain and a compressed file of one base name can coexist. A replaced file keeps its place in the
// list. Pointers from data_set_find can go stale after a later add or sort.
void data_set_add(data_set *set, const std::string &name, const void *bytes, size_t size, int gzip)
{
    data_file file;
    file.name = gzip ? name + ".gz" : name;
    if (gzip)
        file.bytes = data_gzip(bytes, size);
    else
        file.bytes.assign((const uint8_t *)bytes, (const uint8_t *)bytes + size);
    for (data_file &old : set->files)
        if (old.name == file.name) {
            old.bytes = std::move(file.bytes);
            return;
        }
    set->files.push_back(std::move(file));
}

void data_set_add_text(data_set *set, const std::string &name, const std::string &text, int gzip)
{
    data_set_add(set, name, text.data(), text.size(), gzip);
}

const data_file *data_set_find(const data_set *set, const std::string &name)
{
    for (const data_file &f : set->files)
        if (f.name == name)
            return &f;
    return nullptr;
}

void data_set_sort(data_set *set)
{
    std::sort(set->files.begin(), set->files.end(),
              [](const data_file &a, const data_file &b) { return strcmp(a.name.c_str(), b.name.c_str()) < 0; });
}

static void put_le32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back((uint8_t)(v >> (8 * i)));
}

std::vector<uint8_t> data_gzip(const void *bytes, size_t size)
{
    std::vector<uint8_t> out = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 2, 3};  // no time, best compression, Unix
    z_stream z;
    memset(&z, 0, sizeof z);
    // Negative window bits ask zlib for raw deflate without its own wrapper, so the gzip header
    // above and the trailer below are added by hand.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // deflateBound leaves room for the whole result, so a single call with Z_FINISH is enough.
    std::vector<uint8_t> buffer(deflateBound(&z, (uLong)size) + 16);
    z.next_in = (Bytef *)bytes;
    z.avail_in = (uInt)size;
    z.next_out = buffer.data();
    z.avail_out = (uInt)buffer.size();
    deflate(&z, Z_FINISH);
    out.insert(out.end(), buffer.begin(), buffer.begin() + z.total_out);
    deflateEnd(&z);
    // The trailer holds the checksum and then the length of the uncompressed bytes, both low byte
    // first.
    put_le32(out, (uint32_t)crc32(0, (const Bytef *)bytes, (uInt)size));
    put_le32(out, (uint32_t)size);
    return out;
}

std::string data_format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // Measuring the text uses up args, so the second pass needs its own copy.
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(n > 0 ? n : 0, '\0');
    vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}
