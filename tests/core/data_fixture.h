// tests/core/data_fixture.h: gzip data and ".qva" archives made in the test.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

// Raw deflate data of bytes, level 9; Z_FULL_FLUSH leaves the data open at a byte boundary.
inline std::string fixture_deflate(const std::string &bytes, int flush = Z_FINISH)
{
    z_stream z = {};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, bytes.size()) + 16, '\0');
    z.next_in = (Bytef *)bytes.data();
    z.avail_in = (uInt)bytes.size();
    z.next_out = (Bytef *)out.data();
    z.avail_out = (uInt)out.size();
    deflate(&z, flush);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A gzip file: the 10-byte header with the given flag byte and the optional parts it names,
// the deflate data and the trailer.
inline std::string fixture_gzip(const std::string &bytes, int flags = 0, const std::string &extra = "",
                                const std::string &name = "", const std::string &comment = "")
{
    std::string out = {'\x1f', '\x8b', 8, (char)flags, 0, 0, 0, 0, 0, 3};
    if (flags & 4) {
        out += (char)(extra.size() & 255);
        out += (char)(extra.size() >> 8);
        out += extra;
    }
    if (flags & 8)
        out += name + '\0';
    if (flags & 16)
        out += comment + '\0';
    if (flags & 2)
        out += "\x12\x34";
    out += fixture_deflate(bytes);
    uint32_t crc = (uint32_t)crc32(0, (const Bytef *)bytes.data(), (uInt)bytes.size());
    uint32_t size = (uint32_t)bytes.size();
    for (uint32_t v : {crc, size})
        for (int i = 0; i < 4; i++)
            out += (char)(v >> (8 * i) & 255);
    return out;
}

// A ".qva" archive: "<size> <name>\n" per member, "-\n", then the members back to back.
inline std::string fixture_archive(const std::vector<std::pair<std::string, std::string>> &members)
{
    std::string header, data;
    for (auto &m : members) {
        header += std::to_string(m.second.size()) + " " + m.first + "\n";
        data += m.second;
    }
    return header + "-\n" + data;
}

// Bytes that deflate poorly, so a few of them span several 16 KiB input blocks.
inline std::string fixture_noise(size_t n, uint32_t seed)
{
    std::string out(n, '\0');
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1664525u + 1013904223u;
        out[i] = (char)(seed >> 24);
    }
    return out;
}
