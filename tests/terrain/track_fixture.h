// tests/terrain/track_fixture.h: a window for the texture uploads, and small track folders on disk.
#pragma once
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "core/console.h"
#include "gfx/gl_ext.h"
#include "platform/vorn_window.h"
#include "tests/display_fixture.h"
#include "tests/test_env.h"

#define NEED_GL_WINDOW()                           \
    do {                                           \
        SKIP_WITHOUT_DISPLAY();                    \
        ASSERT_NE(shared_gl_window(), nullptr);    \
    } while (0)

// 1 when some console line holds the text.
inline int console_has(const char *text)
{
    for (int i = 0; i < CONSOLE_LINES; i++)
        if (std::strstr(console_lines[i], text))
            return 1;
    return 0;
}

// The QV_HOME copy of a track folder; the game reads it as "@" + id.
inline std::string home_track(const char *id) { return std::string(getenv("QV_HOME")) + "/" + id; }
// The user folder's copy, where saves go.
inline std::string user_track(const char *id)
{
    return std::string(getenv("XDG_DATA_HOME")) + "/Qorvane/" + id;
}

inline std::string u16le(unsigned v) { return std::string{(char)(v & 0xff), (char)(v >> 8)}; }

// "terrain.hf" with inline samples v(i, j).
template <class F> std::string hf_binary(int n, float cell, float lo, float hi, F v)
{
    int side = (2 << n) + 1;
    char head[128];
    std::snprintf(head, sizeof head, "%d %f %f %f\n:", n, cell, lo, hi);
    std::string s = head;
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++)
            s += u16le(v(i, j));
    return s;
}

inline std::string ppm(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    std::string s = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int k = 0; k < w * h; k++) {
        s += (char)r;
        s += (char)g;
        s += (char)b;
    }
    return s;
}

// A whole small track of 2^n tiles: heights 0..16 ft rising along x, one tile type.
inline void write_track(const char *id, int n = 7)
{
    std::string dir = home_track(id);
    int side = (2 << n) + 1, tiles = 1 << n;
    test_write_file(dir + "/terrain.hf", hf_binary(n, 2.0f, 0.0f, 16.0f, [&](int i, int) {
                        return (unsigned)(i * 65535 / (side - 1));
                    }));
    test_write_file(dir + "/shadingx2.ppm", ppm(side, side, 100, 90, 80));
    test_write_file(dir + "/texturelist", "dirt.png\n");
    test_write_file(dir + "/tilemap", std::string((size_t)tiles * tiles, '\0'));
}
