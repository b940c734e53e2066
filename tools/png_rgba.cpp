// tools/png_rgba.cpp: the PNG chunks written by hand over zlib, since the game itself only
// ever writes RGB and grey pictures.
#include "tools/png_rgba.h"
#include <cstdio>
#include <cstdlib>
#include <zlib.h>

// A PNG is a signature followed by chunks, each made of a length, a type, data and a checksum. The
// picture's header, one compressed block holding all rows and an empty end chunk go out in that
// order, with numbers stored highest byte first. The file is built in memory, and a wrong depth or
// failed compression ends the program.
static void put_u32(std::vector<uint8_t> *out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out->push_back((uint8_t)(v >> shift));
}

static void put_chunk(std::vector<uint8_t> *out, const char type[4], const std::vector<uint8_t> &data)
{
    put_u32(out, (uint32_t)data.size());
    size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    // The checksum covers type and data but not the length, so start is taken after the length.
    uLong crc = crc32(0, out->data() + start, (uInt)(out->size() - start));
    put_u32(out, (uint32_t)crc);
}

std::vector<uint8_t> png_rgba_bytes(const tool_image *image)
{
    if (image->depth != 4) {
        fprintf(stderr, "qv-data: an RGBA PNG needs a depth-4 picture\n");
        exit(1);
    }
    static const uint8_t SIGNATURE[8] = {137, 'P', 'N', 'G', '\r', '\n', 26, '\n'};
    std::vector<uint8_t> out(SIGNATURE, SIGNATURE + 8), header;
    put_u32(&header, (uint32_t)image->width);
    put_u32(&header, (uint32_t)image->height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
    put_chunk(&out, "IHDR", header);

    std::vector<uint8_t> raw;
    size_t row = (size_t)image->width * 4;
    for (int y = 0; y < image->height; y++) {
        // The format wants this byte before every row; a 2 x 2 picture makes 18 raw bytes.
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), image->pixels.begin() + y * row, image->pixels.begin() + (y + 1) * row);
    }
    // This is the worst case; compress2 then sets size to the real length, and the buffer is cut
    // to it.
    uLongf size = compressBound((uLong)raw.size());
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), (uLong)raw.size(), 9) != Z_OK) {
        fprintf(stderr, "qv-data: can't compress a PNG\n");
        exit(1);
    }
    packed.resize(size);
    put_chunk(&out, "IDAT", packed);
    put_chunk(&out, "IEND", {});
    return out;
}
