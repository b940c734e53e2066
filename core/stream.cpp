// core/stream.cpp: opening files and archive members, plain reading, writing and seeking.
#include "core/stream.h"
#include "core/console.h"
#include "core/file_index.h"
#include "core/search_path.h"
#include "core/stream_gzip.h"
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>

// Paths this long are not made folders of or given a ".gz" twin.
static const int OPEN_PATH_LIMIT = 1024;

static int mode_writes(const char *mode) { return !strchr(mode, 'r') || strchr(mode, '+'); }

static void stream_reset(stream *s, FILE *file, int base_offset, int length, int gzip)
{
    s->file = file;
    s->base_offset = base_offset;
    s->length = length;
    s->position = 0;
    s->pushback = -1;
    s->gzip = gzip;
}

static FILE *open_file(const char *path, const char *mode)
{
    // The target platform cannot open a folder as a file; here fopen would succeed.
    std::error_code ec;
    if (!mode_writes(mode) && std::filesystem::is_directory(path, ec))
        return nullptr;
    return fopen(path, mode);
}

// One real path; in a read-only mode its ".gz" twin is tried when the path itself fails.
static int stream_open_path(stream *s, const char *path, const char *mode)
{
    size_t n = strlen(path);
    int writes = mode_writes(mode);
    if (writes && n < (size_t)OPEN_PATH_LIMIT)
        path_create_folders(path);  // so "@demos/x.qvdemo" makes the "demos" folder
    FILE *f = open_file(path, mode);
    int gzip = 0;
    if (!f && !writes && n + 3 < (size_t)OPEN_PATH_LIMIT) {
        char twin[OPEN_PATH_LIMIT];
        memcpy(twin, path, n);
        memcpy(twin + n, ".gz", 4);
        f = open_file(twin, mode);
        gzip = 1;
    }
    if (!f)
        return 0;
    stream_reset(s, f, 0, INT_MAX, gzip);
    if (gzip && !stream_gzip_begin(s)) {
        fclose(f);
        return 0;
    }
    return 1;
}

static int stream_open_member(stream *s, const char *rel)
{
    int gzip;
    const file_index_entry *e = file_index_find(rel, &gzip);
    if (!e)
        return 0;
    FILE *f = fopen(e->container, "rb");
    if (!f)
        return 0;
    if (fseek(f, e->offset, SEEK_SET) != 0) {
        fclose(f);
        return 0;
    }
    stream_reset(s, f, e->offset, e->size, gzip);
    if (gzip && !stream_gzip_begin(s)) {
        fclose(f);
        return 0;
    }
    return 1;
}

// The i-th search folder's path of rel, in full; "" when too long to join (a cut path would
// name a different file), null past the last folder.
static const char *folder_path(int i, const char *rel, char full[PATH_MAX_LENGTH + 1])
{
    const char *folder = search_path_get(i);
    if (!folder)
        return nullptr;
    size_t n = strlen(folder), rel_length = strlen(rel);
    if (n + rel_length > (size_t)PATH_MAX_LENGTH)
        return "";
    memcpy(full, folder, n);
    memcpy(full + n, rel, rel_length + 1);
    return full;
}

static int stream_open_into(stream *s, const char *path, const char *mode)
{
    if (path[0] != '@')
        return stream_open_path(s, path, mode);
    const char *rel = path + 1;
    char full[PATH_MAX_LENGTH + 1];
    for (int i = 0; const char *p = folder_path(i, rel, full); i++)
        if (*p && stream_open_path(s, p, mode))
            return 1;
    if (mode_writes(mode))
        return 0;
    return stream_open_member(s, rel);
}

stream *stream_open(const char *path, const char *mode)
{
    if (!path || !mode)
        return nullptr;
    stream *s = (stream *)calloc(1, sizeof(stream));
    if (!s)
        return nullptr;
    file_index_build();
    if (!stream_open_into(s, path, mode)) {
        free(s);
        return nullptr;
    }
    return s;
}

int stream_close(stream *s)
{
    if (!s)
        return 0;
    if (s->gzip)
        stream_gzip_end(s);
    int failed = ferror(s->file) != 0;
    if (fclose(s->file) != 0)  // the last buffered bytes are written here
        failed = 1;
    if (s->replace_temporary)
        remove(s->replace_temporary);  // not committed: the old file stays
    free(s->replace_target);
    free(s->replace_temporary);
    free(s);
    return !failed;
}

static int stream_open_replacing(stream *s, const char *target)
{
    size_t n = strlen(target);
    if (n + 5 > (size_t)OPEN_PATH_LIMIT)
        return 0;
    char temporary[OPEN_PATH_LIMIT];
    memcpy(temporary, target, n);
    memcpy(temporary + n, ".tmp", 5);
    if (!stream_open_path(s, temporary, "wb"))
        return 0;
    s->replace_target = strdup(target);
    s->replace_temporary = strdup(temporary);
    if (!s->replace_target || !s->replace_temporary) {
        fclose(s->file);
        remove(temporary);
        free(s->replace_target);
        free(s->replace_temporary);
        s->replace_target = s->replace_temporary = nullptr;
        return 0;
    }
    return 1;
}

stream *stream_open_replace(const char *path)
{
    if (!path)
        return nullptr;
    stream *s = (stream *)calloc(1, sizeof(stream));
    if (!s)
        return nullptr;
    if (path[0] != '@') {
        if (stream_open_replacing(s, path))
            return s;
        free(s);
        return nullptr;
    }
    char full[PATH_MAX_LENGTH + 1];
    for (int i = 0; const char *p = folder_path(i, path + 1, full); i++)
        if (*p && stream_open_replacing(s, p))
            return s;
    free(s);
    return nullptr;
}

int stream_copy_file(const char *from, const char *to)
{
    stream *in = stream_open(from, "rb");
    if (!in)
        return 0;
    stream *out = stream_open_replace(to);
    if (!out) {
        stream_close(in);
        console_printf("Can't open '%.900s'\n", to);
        return 0;
    }
    char block[4096];
    int n;
    while ((n = stream_read(in, block, sizeof block)) > 0)
        stream_write(out, block, n);
    if (!stream_close(in)) {
        stream_close(out);  // a copy cut short must not replace the file
        return 0;
    }
    return stream_commit(out);
}

int stream_commit(stream *s)
{
    if (!s)
        return 0;
    char *target = s->replace_target, *temporary = s->replace_temporary;
    s->replace_target = s->replace_temporary = nullptr;
    int written = stream_close(s);
    if (!target)
        return written;  // a plain stream: closing is all
    int replaced = written && rename(temporary, target) == 0;
    if (!replaced) {
        console_printf("Can't write '%.900s'\n", target);
        remove(temporary);
    }
    free(target);
    free(temporary);
    return replaced;
}

// Up to n bytes from the data, not counting the pushback.
static int stream_read_data(stream *s, unsigned char *buffer, int n)
{
    int got;
    if (s->gzip) {
        got = stream_gzip_read(s, buffer, n);
    } else {
        int left = s->length - s->position;
        got = (int)fread(buffer, 1, n < left ? n : left, s->file);
    }
    s->position += got;
    return got;
}

int stream_getc(stream *s)
{
    if (s->pushback >= 0) {
        int c = s->pushback;
        s->pushback = -1;
        return c;
    }
    unsigned char c;
    return stream_read_data(s, &c, 1) == 1 ? c : -1;
}

char *stream_gets(stream *s, char *buffer, int size)
{
    if (size <= 0)
        return nullptr;
    int n = 0;
    while (n < size - 1) {
        int c = stream_getc(s);
        if (c < 0)
            break;
        buffer[n++] = (char)c;
        if (c == '\n')
            break;
    }
    buffer[n] = 0;
    return n == 0 && size > 1 ? nullptr : buffer;
}

int stream_read(stream *s, void *buffer, int n)
{
    if (n <= 0)
        return 0;
    unsigned char *out = (unsigned char *)buffer;
    int got = 0;
    if (s->pushback >= 0) {
        out[got++] = (unsigned char)s->pushback;
        s->pushback = -1;
    }
    return got + stream_read_data(s, out + got, n - got);
}

int stream_putc(stream *s, int byte)
{
    if (s->gzip)
        return 0;
    return fputc(byte, s->file) != EOF;
}

int stream_puts(stream *s, const char *text) { return s->gzip ? EOF : fputs(text, s->file); }

int stream_write(stream *s, const void *data, int n)
{
    if (s->gzip || n <= 0)
        return 0;
    return (int)fwrite(data, 1, n, s->file);
}

int stream_printf(stream *s, const char *format, ...)
{
    if (s->gzip)
        return -1;
    va_list args;
    va_start(args, format);
    int n = vfprintf(s->file, format, args);
    va_end(args);
    return n;
}

void stream_flush(stream *s) { fflush(s->file); }

int stream_seek(stream *s, int position)
{
    if (s->gzip || position < 0 || position >= s->length)
        return 0;
    if (fseek(s->file, (long)s->base_offset + position, SEEK_SET) != 0)
        return 0;
    s->pushback = -1;
    s->position = position;
    return 1;
}

// Bytes of the file from the current place up to where the stream's data end.
static long long file_bytes_left(stream *s, long long data_length)
{
    long here = ftell(s->file);
    if (here < 0 || fseek(s->file, 0, SEEK_END) != 0)
        return data_length;
    long end = ftell(s->file);
    fseek(s->file, here, SEEK_SET);
    long long left = end > here ? end - here : 0;
    return left < data_length ? left : data_length;
}

long long stream_bytes_left_max(stream *s)
{
    long long pending = s->pushback >= 0;
    if (!s->gzip)
        return pending + file_bytes_left(s, (long long)s->length - s->position);
    if (s->at_end)
        return pending + (s->window_end - s->window_read);
    long long packed = s->inflater.avail_in +
                       file_bytes_left(s, (long long)s->compressed_length - s->compressed_read);
    // and what inflation holds back
    return pending + (s->window_end - s->window_read) + packed * DEFLATE_MAX_RATIO + 65536;
}
