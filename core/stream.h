// core/stream.h: files and archive members, read with transparent gzip, written plainly.
#pragma once
#include <cstdio>
#include <zlib.h>

constexpr int STREAM_INPUT_SIZE = 16384;
constexpr int STREAM_WINDOW_SIZE = 1024;
constexpr long long DEFLATE_MAX_RATIO = 1032;  // deflate never packs more bytes into one

struct stream {
    FILE *file;
    int base_offset;        // where the data begin in the file
    int length;             // bytes readable from base_offset; INT_MAX for a whole file
    int position;           // bytes delivered so far
    int pushback;           // one byte given back by the formatted reader, -1 when none
    int gzip;
    int compressed_length;
    int compressed_read;
    int at_end;             // inflation reached the end of the deflate data (or failed)
    z_stream inflater;
    unsigned char input[STREAM_INPUT_SIZE];
    unsigned char window[STREAM_WINDOW_SIZE];
    unsigned char *window_read;
    unsigned char *window_end;  // end of the inflated bytes held in window
};

stream *stream_open(const char *path, const char *mode);  // "@" paths go through the search folders
void stream_close(stream *s);
int stream_getc(stream *s);                              // -1 at the end
char *stream_gets(stream *s, char *buffer, int size);
int stream_read(stream *s, void *buffer, int n);
int stream_putc(stream *s, int byte);                    // 1 on success
int stream_puts(stream *s, const char *text);
int stream_write(stream *s, const void *data, int n);
int stream_printf(stream *s, const char *format, ...) __attribute__((format(printf, 2, 3)));
void stream_flush(stream *s);
int stream_seek(stream *s, int position);                // plain streams only
int stream_scanf(stream *s, const char *format, ...);
// The most bytes that reads could still deliver (for a gzip stream, what its compressed bytes
// could inflate to), so a reader can refuse a count that its file cannot hold before
// allocating for it.
long long stream_bytes_left_max(stream *s);
