// core/stream.cpp: opening files and archive members, plain reading, writing and seeking.
#include "core/stream.h"
#include "core/console.h"
#include "core/file_index.h"
#include "core/search_path.h"
#include "core/stream_gzip.h"
#include "platform/vorn_os.h"
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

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
    s->limit = -1;
    s->past_limit = 0;
}

// The path inside the user folder that a written path names ("@" paths, and full paths that
// lie in it), or null for a path elsewhere.
static const char *user_relative(const char *path)
{
    if (path[0] == '@')
        return path + 1;
    const char *folder = search_path_user_folder();
    size_t n = folder ? strlen(folder) : 0;
    return n && !strncmp(path, folder, n) ? path + n : nullptr;
}

// A written file as the player knows it: "rabbithill/lines_novice" for the user folder's, and
// a writer's temporary copy by the file it is to become.
static char *shown_name(const char *path)
{
    const char *rel = user_relative(path);
    char *name = strdup(rel ? rel : path);
    size_t n = name ? strlen(name) : 0;
    if (n > 4 && !strcmp(name + n - 4, ".tmp"))
        name[n - 4] = 0;
    return name;
}

void stream_save_failed(const char *path, int error)
{
    char *name = shown_name(path);
    console_printf("Can't save '%.900s': %s\n", name ? name : path, strerror(error ? error : EIO));
    free(name);
}

// Where a written file goes: its folder, entered without following a link below the user
// folder, and its own name there. 0 with errno set.
struct save_place {
    int folder;
    std::string name;
};

static int save_place_find(const char *path, save_place *out)
{
    const char *rel = user_relative(path);
    std::string root;
    if (rel) {
        if (!user_folder_create()) {
            errno = errno ? errno : ENOENT;
            return 0;
        }
        root = search_path_user_folder();
    } else {
        path_create_folders(path);  // a path the caller chose: its own folders, links and all
        const char *slash = strrchr(path, '/');
        root = slash ? std::string(path, slash - path + 1) : std::string("./");
        rel = slash ? slash + 1 : path;
    }
    const char *slash = strrchr(rel, '/');
    std::string folder = slash ? std::string(rel, slash - rel) : std::string();
    out->name = slash ? slash + 1 : rel;
    if (out->name.empty() || root.size() + strlen(rel) > (size_t)PATH_MAX_LENGTH) {
        errno = out->name.empty() ? EISDIR : ENAMETOOLONG;
        return 0;
    }
    out->folder = vorn_os_folder_below(root.c_str(), folder.c_str());
    return out->folder >= 0;
}

int stream_save_folder(const char *path, char *name, int size)
{
    save_place place;
    if (!path || !save_place_find(path, &place))
        return -1;
    if (place.name.size() >= (size_t)size) {
        vorn_os_close(place.folder);
        errno = ENAMETOOLONG;
        return -1;
    }
    memcpy(name, place.name.c_str(), place.name.size() + 1);
    return place.folder;
}

// A new file of that name in the place; null with errno set.
static FILE *create_in(const save_place *place, const char *name)
{
    int fd = vorn_os_create_new(place->folder, name);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, "wb");
    if (!f) {
        int error = errno;
        vorn_os_close(fd);
        vorn_os_remove_in(place->folder, name);
        errno = error;
    }
    return f;
}

// The first file the running read open met at its name but could not open: its full path
// and the reason, as open_file met it; the search then gives it the name its reader knows.
static std::string met_path;
static int met_error;
static std::string unreadable_name;
static stream_unreadable last_unreadable;

// A read opens only a regular file, and without waiting: a FIFO at the name would block the
// open for ever, and a device would fill a copy of it without end. What stands there and
// won't open is said when say is set (a later copy's open passes it again without a word).
static FILE *open_file(const char *path, const char *mode, int say = 1)
{
    if (mode_writes(mode))
        return fopen(path, mode);
    const char *other;
    FILE *f = vorn_os_open_read(path, mode, &other);
    int error = errno;
    if (!f && other && say)
        console_printf("Can't read '%.900s': %s, not a file\n", path, other);
    // Nothing there, or a folder (whose writer says it), is no file of anyone's.
    if (!f && !other && say && error != ENOENT && error != ENOTDIR && error != EISDIR) {
        console_warn("Can't read '%.900s': %s\n", path, strerror(error));
        if (met_path.empty()) {
            met_path = path;
            met_error = error;
        }
    }
    errno = error;
    return f;
}

// A write: a file in the user folder is made new in place (never through a link); anything
// else is opened as the runtime opens it (a capture file may be a pipe).
static FILE *open_written(const char *path, const char *mode)
{
    if (!user_relative(path) || strchr(mode, 'a') || strchr(mode, '+')) {
        if (strlen(path) < (size_t)OPEN_PATH_LIMIT)
            path_create_folders(path);  // so a writer's path may name folders still to be made
        return open_file(path, mode);
    }
    save_place place;
    if (!save_place_find(path, &place))
        return nullptr;
    FILE *f = create_in(&place, place.name.c_str());
    int error = errno;
    vorn_os_close(place.folder);
    errno = error;
    return f;
}

// One real path; in a read-only mode its ".gz" twin is tried when the path itself fails.
static int stream_open_path(stream *s, const char *path, const char *mode, int say = 1)
{
    size_t n = strlen(path);
    int writes = mode_writes(mode);
    met_path.clear();
    FILE *f = writes ? open_written(path, mode) : open_file(path, mode, say);
    int gzip = 0;
    if (!f && !writes && n + 3 < (size_t)OPEN_PATH_LIMIT) {
        char twin[OPEN_PATH_LIMIT];
        memcpy(twin, path, n);
        memcpy(twin + n, ".gz", 4);
        f = open_file(twin, mode, say);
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

// A stream opened only to be passed over for a later copy.
static void stream_drop(stream *s)
{
    if (s->gzip)
        stream_gzip_end(s);
    fclose(s->file);
    s->file = nullptr;
}

// The index entries of rel after the search folders' own files, which the folders' loop has
// tried already: the archives' members (and a loose file whose name differs in letter case).
// *skip counts down the copies still to pass over.
static int stream_open_member(stream *s, const char *rel, int *skip)
{
    int gzip;
    std::string twin = std::string(rel) + ".gz";
    for (int n = 0; const file_index_entry *e = file_index_find_nth(rel, n, &gzip); n++) {
        if (e->priority < search_path_count && (!strcmp(e->name, rel) || !strcmp(e->name, twin.c_str())))
            continue;
        const char *other;
        FILE *f = vorn_os_open_read(e->container, "rb", &other);
        if (!f)
            continue;  // gone since the index was built
        if (fseek(f, e->offset, SEEK_SET) != 0) {
            fclose(f);
            continue;
        }
        stream_reset(s, f, e->offset, e->size, gzip);
        if (gzip && !stream_gzip_begin(s)) {
            fclose(f);
            continue;
        }
        if ((*skip)-- == 0)
            return 1;
        stream_drop(s);
    }
    return 0;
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

// The name a file of its own is known by to its reader, for setting it aside: "@" and the
// name in the user folder, or the path itself; "" for the data folders' copies and archives,
// which are never changed.
static std::string file_name_in(int folder, const std::string &opened)
{
    if (folder < 0)
        return opened;
    if (search_path_get(folder) == search_path_user_folder())
        return "@" + opened.substr(strlen(search_path_get(folder)));
    return "";
}

static void note_read_file(stream *s, int folder, const char *opened)
{
    std::string name = file_name_in(folder, std::string(opened) + (s->gzip ? ".gz" : ""));
    if (!name.empty())
        s->read_name = strdup(name.c_str());
}

// After a path of the folder failed to open: the file it met there that would not open.
static void note_unreadable(int folder)
{
    if (met_path.empty() || last_unreadable.error)
        return;
    unreadable_name = file_name_in(folder, met_path);
    last_unreadable.error = met_error;
    last_unreadable.name = unreadable_name.empty() ? nullptr : unreadable_name.c_str();
}

// The skip-th copy that opens, in search order (0: the one every reader reads). A file that
// won't open, met before the skip-th copy, was met and said by the open of an earlier copy.
static int stream_open_into(stream *s, const char *path, const char *mode, int skip)
{
    // Written "@" paths go to the user folder alone: the other folders are the game's own data.
    if (path[0] != '@' || mode_writes(mode)) {
        if (skip)
            return 0;
        if (!stream_open_path(s, path, mode)) {
            note_unreadable(-1);
            return 0;
        }
        if (!mode_writes(mode))
            note_read_file(s, -1, path);
        return 1;
    }
    const char *rel = path + 1;
    char full[PATH_MAX_LENGTH + 1];
    for (int i = 0; const char *p = folder_path(i, rel, full); i++) {
        if (!*p)
            continue;
        if (!stream_open_path(s, p, mode, skip == 0)) {
            if (skip == 0)
                note_unreadable(i);
            continue;
        }
        if (skip-- == 0) {
            note_read_file(s, i, p);
            return 1;
        }
        stream_drop(s);
    }
    return stream_open_member(s, rel, &skip);
}

static stream *stream_new(const char *path, int writes)
{
    stream *s = (stream *)calloc(1, sizeof(stream));
    if (!s)
        return nullptr;
    s->replace_folder = -1;
    s->limit = -1;
    s->writes = writes;
    if (writes) {
        s->shown_name = shown_name(path);
        if (!s->shown_name) {
            free(s);
            return nullptr;
        }
    }
    return s;
}

static void stream_free(stream *s)
{
    vorn_os_close(s->replace_folder);
    free(s->shown_name);
    free(s->replace_target);
    free(s->replace_temporary);
    free(s->read_name);
    free(s);
}

static stream *stream_open_nth(const char *path, const char *mode, int copy)
{
    if (!path || !mode)
        return nullptr;
    int writes = mode_writes(mode);
    stream *s = stream_new(path, writes);
    if (!s)
        return nullptr;
    file_index_build();
    errno = 0;
    if (!writes)
        last_unreadable = {0, nullptr};
    if (!stream_open_into(s, path, mode, copy)) {
        if (writes)
            stream_save_failed(path, errno);
        stream_free(s);
        return nullptr;
    }
    return s;
}

stream *stream_open(const char *path, const char *mode) { return stream_open_nth(path, mode, 0); }

stream *stream_open_copy(const char *path, int copy) { return stream_open_nth(path, "rb", copy); }

const char *stream_read_name(const stream *s) { return s ? s->read_name : nullptr; }

stream_unreadable stream_last_unreadable(void) { return last_unreadable; }

// Older kept copies of a file are numbered on: "config.bad", "config.bad.2", ...
static const int KEPT_COPIES_MAX = 99;

// The name in the folder to keep the file under; "" with errno set when none is free. *kept
// is set when a name of those holds the file already.
static std::string kept_name_free(const save_place *place, const char *suffix, int *kept)
{
    *kept = 0;
    for (int n = 1; n <= KEPT_COPIES_MAX; n++) {
        std::string name = place->name + suffix + (n > 1 ? "." + std::to_string(n) : "");
        int kind = vorn_os_kind_in(place->folder, name.c_str());
        if (kind == VORN_OS_NOTHING)
            return name;
        if (kind == VORN_OS_FILE && vorn_os_same_file_in(place->folder, place->name.c_str(), name.c_str())) {
            *kept = 1;
            return name;
        }
        // Only an older kept file is numbered past: a folder there is the user's to sort out.
        if (kind != VORN_OS_FILE) {
            errno = EEXIST;
            return "";
        }
    }
    errno = EEXIST;
    return "";
}

int stream_keep_name_aside(const char *name, const char *suffix, int move, char *kept, int size)
{
    if (!name)
        return 0;
    // Its folder is entered as a save enters it, never through a link.
    save_place place;
    int found = save_place_find(name, &place), already = 0, done = 0;
    std::string chosen = found ? kept_name_free(&place, suffix, &already) : "";
    if (!chosen.empty() && already) {
        if (move)
            vorn_os_remove_in(place.folder, place.name.c_str());
        done = !move || vorn_os_kind_in(place.folder, place.name.c_str()) == VORN_OS_NOTHING;
    } else if (!chosen.empty()) {
        done = !move && vorn_os_link_in(place.folder, place.name.c_str(), chosen.c_str());
        // A file system without links (or with too many), or a file of another owner's that
        // may not be linked, gets the file moved instead.
        if (!done && (move || errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK))
            done = vorn_os_replace_in(place.folder, place.name.c_str(), chosen.c_str());
    }
    int error = errno;
    if (found)
        vorn_os_close(place.folder);
    const char *slash = strrchr(name, '/');
    std::string folder = slash ? std::string(name, slash + 1 - name) : name[0] == '@' ? "@" : "";
    std::string shown = chosen.empty() ? std::string(name) + suffix : folder + chosen;
    if (!done)
        console_printf("Can't keep '%.900s' as '%.900s': %s\n", name, shown.c_str(), strerror(error ? error : EIO));
    else if (kept)
        snprintf(kept, size, "%s", shown.c_str());
    return done;
}

int stream_keep_aside(stream *s, const char *suffix, int move, char *kept, int size)
{
    return s && stream_keep_name_aside(s->read_name, suffix, move, kept, size);
}

static void note_write_error(stream *s)
{
    if (!s->write_error)
        s->write_error = errno ? errno : EIO;
}

// Closes the file; 0 after the console line when any write to it failed.
static int stream_close_file(stream *s)
{
    if (s->gzip)
        stream_gzip_end(s);
    if (s->writes && fflush(s->file) != 0)
        note_write_error(s);
    if (ferror(s->file))
        note_write_error(s);
    if (fclose(s->file) != 0)  // the last buffered bytes are written here
        note_write_error(s);
    s->file = nullptr;
    if (s->write_error && s->writes)
        console_printf("Can't save '%.900s': %s\n", s->shown_name, strerror(s->write_error));
    return !s->write_error;
}

int stream_close(stream *s)
{
    if (!s)
        return 0;
    int written = stream_close_file(s);
    if (s->replace_temporary)
        vorn_os_remove_in(s->replace_folder, s->replace_temporary);  // not committed: the old file stays
    stream_free(s);
    return written;
}

stream *stream_open_replace(const char *path)
{
    if (!path)
        return nullptr;
    stream *s = stream_new(path, 1);
    if (!s)
        return nullptr;
    errno = 0;
    // A device or a pipe named by the caller is written into, never replaced by a file.
    std::error_code ec;
    if (!user_relative(path) && std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
        if (stream_open_path(s, path, "wb"))
            return s;
        stream_save_failed(path, errno);
        stream_free(s);
        return nullptr;
    }
    save_place place;
    if (save_place_find(path, &place)) {
        s->replace_folder = place.folder;
        std::string temporary = place.name + ".tmp";
        FILE *f = create_in(&place, temporary.c_str());
        s->replace_target = strdup(place.name.c_str());
        s->replace_temporary = strdup(temporary.c_str());
        if (f && s->replace_target && s->replace_temporary) {
            stream_reset(s, f, 0, INT_MAX, 0);
            return s;
        }
        int error = errno;
        if (f) {
            fclose(f);
            vorn_os_remove_in(place.folder, temporary.c_str());
        }
        errno = error;
    }
    stream_save_failed(path, errno);
    stream_free(s);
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
    if (!s->replace_temporary)
        return stream_close(s);  // a plain stream: closing is all
    // The bytes reach the disk before the name does, and the name before the save counts as
    // done: a power cut leaves the old file or the new one, never an empty one.
    if (!s->write_error && (fflush(s->file) != 0 || !vorn_os_sync(fileno(s->file))))
        note_write_error(s);
    int replaced = stream_close_file(s);
    if (replaced && (!vorn_os_replace_in(s->replace_folder, s->replace_temporary, s->replace_target) ||
                     !vorn_os_sync(s->replace_folder))) {
        console_printf("Can't save '%.900s': %s\n", s->shown_name, strerror(errno));
        replaced = 0;
    }
    if (!replaced)
        vorn_os_remove_in(s->replace_folder, s->replace_temporary);
    stream_free(s);
    return replaced;
}

// Up to n bytes from the data, not counting the pushback, with no limit.
static int stream_read_unlimited(stream *s, unsigned char *buffer, int n)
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

// The same within the limit that stream_limit set.
static int stream_read_data(stream *s, unsigned char *buffer, int n)
{
    if (s->limit < 0)
        return stream_read_unlimited(s, buffer, n);
    if (s->past_limit)
        return 0;
    if (s->position < s->limit)
        return stream_read_unlimited(s, buffer, n < s->limit - s->position ? n : (int)(s->limit - s->position));
    // One byte more tells a file that ends at its limit from one that goes on.
    unsigned char more;
    s->past_limit = stream_read_unlimited(s, &more, 1) == 1;
    return 0;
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
    if (fputc(byte, s->file) != EOF)
        return 1;
    note_write_error(s);
    return 0;
}

int stream_puts(stream *s, const char *text)
{
    if (s->gzip)
        return EOF;
    int n = fputs(text, s->file);
    if (n == EOF)
        note_write_error(s);
    return n;
}

int stream_write(stream *s, const void *data, int n)
{
    if (s->gzip || n <= 0)
        return 0;
    int written = (int)fwrite(data, 1, n, s->file);
    if (written < n)
        note_write_error(s);
    return written;
}

int stream_printf(stream *s, const char *format, ...)
{
    if (s->gzip)
        return -1;
    va_list args;
    va_start(args, format);
    int n = vfprintf(s->file, format, args);
    va_end(args);
    if (n < 0)
        note_write_error(s);
    return n;
}

void stream_flush(stream *s)
{
    if (fflush(s->file) != 0 && s->writes)
        note_write_error(s);
}

void stream_hand_on(stream *s)
{
    stream_flush(s);
    long long at = ftello(s->file);
    if (at >= 0 && vorn_os_start_writeback(fileno(s->file)))
        s->handed_on = at;
}

long long stream_bytes_held(stream *s)
{
    long long at = ftello(s->file);
    return at > s->handed_on ? at - s->handed_on : 0;
}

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

void stream_limit(stream *s, long long most)
{
    s->limit = s->position + (most > 0 ? most : 0);
    s->past_limit = !s->gzip && file_bytes_left(s, (long long)s->length - s->position) > most;
}

int stream_past_limit(const stream *s) { return s->past_limit; }

void stream_limit_say(const char *what, const char *name, long long most)
{
    console_printf("%s: '%.900s' is larger than %lld bytes, which no such file reaches\n", what, name, most);
}
