// tests/track/track_fixture.h: a real GL context for the texture cache, and the console
// lines printed since a mark.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/console.h"
#include "gfx/gl_ext.h"
#include "platform/vorn_window.h"
#include "tests/display_fixture.h"

// Gives track tests a GL context, the console lines printed since a mark, and tiny pictures built
// in memory as byte strings. A mark must be made before the call under test, as it stores only a
// position in the shared console ring.
inline void fixture_open_gl(void) { ASSERT_NE(shared_gl_window(), nullptr); }

struct console_mark {
    int start = console_next;
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        // Equal positions mean no lines, so fewer than CONSOLE_LINES lines may be printed after
        // the mark.
        for (int i = start; i != console_next; i = (i + 1) % CONSOLE_LINES)
            out.push_back(console_lines[i]);
        return out;
    }
};

// A small RGB picture that the texture cache can load.
inline std::string fixture_ppm(void) { return std::string("P6\n2 2\n255\n") + std::string(12, '\x80'); }

#include <zlib.h>

// A 2 x 2 RGB PNG.
inline std::string fixture_png(void)
{
    auto chunk = [](const char *type, const std::string &data) {
        std::string out;
        uint32_t n = (uint32_t)data.size();
        for (int i = 3; i >= 0; i--)
            out += (char)(n >> (8 * i));
        // The CRC covers the type and the data but not the length before them.
        std::string body = std::string(type, 4) + data;
        uint32_t crc = (uint32_t)crc32(0, (const Bytef *)body.data(), (uInt)body.size());
        out += body;
        for (int i = 3; i >= 0; i--)
            out += (char)(crc >> (8 * i));
        return out;
    };
    std::string raw;
    // Each row is a filter byte of 0 and two RGB pixels: 7 bytes, 14 in all.
    for (int row = 0; row < 2; row++)
        raw += std::string(1, '\0') + std::string(6, '\x40');
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    compress((Bytef *)packed.data(), &size, (const Bytef *)raw.data(), raw.size());
    // compress leaves the true length in size, and the spare bytes of the bound are cut off.
    packed.resize(size);
    std::string header = {0, 0, 0, 2, 0, 0, 0, 2, 8, 2, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}
