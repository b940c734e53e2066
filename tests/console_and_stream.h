// tests/console_and_stream.h: what a test reads back from the console ring and from a stream.
#pragma once
#include "core/console.h"
#include "core/stream.h"
#include <cstring>
#include <string>

// The console lines that hold text.
inline int test_console_count(const std::string &text)
{
    int n = 0;
    for (auto &line : console_lines)
        n += strstr(line, text.c_str()) != nullptr;
    return n;
}

// Every byte the stream still gives; the stream is closed (null reads as "").
inline std::string test_stream_text(stream *s)
{
    std::string out;
    char block[4096];
    for (int n; s && (n = stream_read(s, block, sizeof block)) > 0;)
        out.append(block, n);
    stream_close(s);
    return out;
}
