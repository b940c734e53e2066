// tests/race/frame_bytes.h: a rider frame as bytes, and its little-endian fields.
#pragma once
#include <cstdint>
#include <vector>

typedef std::vector<uint8_t> frame_bytes;

inline uint32_t field(const frame_bytes &f, int offset, int bytes)
{
    uint32_t n = 0;
    for (int i = 0; i < bytes; i++)
        n |= (uint32_t)f[offset + i] << (8 * i);
    return n;
}
