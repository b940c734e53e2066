// tests/gfx/gfx_fixture.h: picture files written in the test, readers run on them, and the
// newest console line.
#pragma once
#include "core/console.h"
#include "core/stream.h"
#include "tests/test_env.h"
#include <cstdlib>
#include <string>

// The line the console printed last ("" before any).
inline std::string last_console_line(void)
{
    return console_lines[(console_next + CONSOLE_LINES - 1) % CONSOLE_LINES];
}

// Writes bytes to a file of the test folder and returns its path.
inline std::string picture_file(const char *name, const std::string &bytes)
{
    std::string path = test_path(name);
    test_write_file(path, bytes);
    return path;
}

// A committed fixture made by tests/gfx/png_fixtures.py.
inline std::string fixture_png(const char *name)
{
    return std::string(QV_TEST_SOURCE_DIR) + "/tests/gfx/data/" + name;
}

// Calls read(s) on a stream over bytes; the result of the reader.
template <typename F> int read_bytes(const std::string &bytes, F read)
{
    std::string path = picture_file("picture.bin", bytes);
    stream *s = stream_open(path.c_str(), "rb");
    if (!s)
        return -1;
    int ok = read(s);
    stream_close(s);
    return ok;
}
