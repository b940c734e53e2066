// core/stream_gzip.cpp: gzip headers and inflation through the stream's small window, so a
// large compressed file never has to be in memory whole.
#include "core/stream_gzip.h"
#include <climits>
#include <cstring>
#include <initializer_list>

// Header flag bits.
static const int GZ_HEADER_CRC = 2, GZ_EXTRA = 4, GZ_NAME = 8, GZ_COMMENT = 16;

// Offset of the deflate data behind the header in the first fill, or -1 when the header is bad.
static int gzip_header_length(const unsigned char *p, int n)
{
    if (n < 10 || p[0] != 0x1f || p[1] != 0x8b || p[2] != 8 || p[3] >= 32)
        return -1;
    int flags = p[3], at = 10;
    if (flags & GZ_EXTRA) {
        if (at + 2 > n)
            return -1;
        at += 2 + (p[at] | p[at + 1] << 8);
        if (at > n)
            return -1;
    }
    for (int flag : {GZ_NAME, GZ_COMMENT})
        if (flags & flag) {
            while (at < n && p[at])
                at++;
            if (at >= n)
                return -1;  // the first fill ends inside the text
            at++;
        }
    if (flags & GZ_HEADER_CRC) {
        at += 2;
        if (at > n)
            return -1;
    }
    return at;
}

int stream_gzip_begin(stream *s)
{
    s->compressed_length = s->length;
    s->compressed_read = 0;
    s->length = INT_MAX;
    s->at_end = 0;
    s->window_read = s->window_end = s->window;
    int want = s->compressed_length < STREAM_INPUT_SIZE ? s->compressed_length : STREAM_INPUT_SIZE;
    int got = (int)fread(s->input, 1, want, s->file);
    s->compressed_read = got;
    int at = gzip_header_length(s->input, got);
    if (at < 0)
        return 0;
    memset(&s->inflater, 0, sizeof s->inflater);
    s->inflater.next_in = s->input + at;
    s->inflater.avail_in = got - at;
    return inflateInit2(&s->inflater, -15) == Z_OK;
}

void stream_gzip_end(stream *s) { inflateEnd(&s->inflater); }

// Refills the window's free room; sets at_end at the end of the deflate data, when the
// compressed data run out first, or when they are damaged, so a read always ends.
static void gzip_fill_window(stream *s)
{
    z_stream *z = &s->inflater;
    z->next_out = s->window_end;
    z->avail_out = (uInt)(s->window + STREAM_WINDOW_SIZE - s->window_end);
    while (z->avail_out > 0) {
        if (z->avail_in == 0) {
            int left = s->compressed_length - s->compressed_read;
            int want = left < STREAM_INPUT_SIZE ? left : STREAM_INPUT_SIZE;
            int got = want > 0 ? (int)fread(s->input, 1, want, s->file) : 0;
            if (got <= 0) {
                s->at_end = 1;
                break;
            }
            s->compressed_read += got;
            z->next_in = s->input;
            z->avail_in = got;
        }
        int rc = inflate(z, Z_NO_FLUSH);
        if (rc != Z_OK) {
            s->at_end = 1;  // the end of the deflate data, or damaged data
            break;
        }
    }
    s->window_end = z->next_out;
}

int stream_gzip_read(stream *s, void *buffer, int n)
{
    unsigned char *out = (unsigned char *)buffer;
    int delivered = 0;
    for (;;) {
        int held = (int)(s->window_end - s->window_read);
        int take = held < n - delivered ? held : n - delivered;
        memcpy(out + delivered, s->window_read, take);
        s->window_read += take;
        delivered += take;
        if (delivered >= n || s->at_end)
            return delivered;
        if (s->window_read == s->window_end)
            s->window_read = s->window_end = s->window;
        gzip_fill_window(s);
    }
}
