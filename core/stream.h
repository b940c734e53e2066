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
    int writes;                 // opened to write: a failed write is said at the close
    int write_error;            // errno of the first write that failed, 0 while none
    char *shown_name;           // the written file as the player knows it ("results.txt")
    int replace_folder;         // stream_open_replace: the folder of the file (a descriptor), else -1
    char *replace_target;       // the file's name in it, which the bytes are to replace
    char *replace_temporary;    // and the temporary file they go to meanwhile
    char *read_name;            // a read file that may be set aside (stream_read_name), else null
    long long limit;            // stream_limit: reads end at this position, -1 without a limit
    int past_limit;             // the data go on beyond the limit
    long long handed_on;        // bytes written that stream_hand_on gave the disk to write
};

// "@" paths are read through the search folders and archives, and written only in the user
// folder, never through a link there. A file that can't be opened to write, or a write that
// fails, is one console line "Can't save 'file': reason". Reads take only regular files: a
// FIFO, a device or a socket at a name is one console line "Can't read 'path': a FIFO, not a
// file", a file there that won't open (no permission) one line "Can't read 'path': reason"
// (console_warn), and an "@" path goes on to its next copy.
stream *stream_open(const char *path, const char *mode);
int stream_close(stream *s);                             // 0 when a write to it failed
// The copy-th copy of an "@" path that opens to read, in search order (the user folder's, the
// data folder's, then the archives'); copy 0 is the one stream_open reads. A plain path has
// only copy 0.
stream *stream_open_copy(const char *path, int copy);
// The file a read stream reads as the caller may set it aside: "@" and its name for the user
// folder's copy of an "@" path ("@testfield/lines_novice"), the path itself for a plain path;
// null for the data folder's copies and archive members, which are never changed.
const char *stream_read_name(const stream *s);
// Keeps that file under its name + suffix, reading nothing; when that name holds an older
// kept file, under name + suffix + ".2", ".3", ... (up to ".99"), so every kept copy stays; a
// file kept already (one of those names is a link of it) is not kept twice. Moved there when
// move is set (the next open then finds the next copy), else linked there too (moved on a file
// system without links, or when the file is another owner's that may not be linked). The name
// it is kept under goes to kept ("@config.bad.2") when kept is not null. 1 when done, 0 without
// such a file or after a console line.
int stream_keep_aside(stream *s, const char *suffix, int move, char *kept = nullptr, int size = 0);
// The same for a file by the name stream_read_name gives it ("@config", a plain path).
int stream_keep_name_aside(const char *name, const char *suffix, int move, char *kept = nullptr, int size = 0);
// The first file that the last read open (stream_open, stream_open_copy) met at its name but
// could not open, which that open said on the console with the reason ("Can't read 'file':
// Permission denied"): the reason (an errno) and the file by the name stream_read_name would
// give it (null for the data folders' copies). Error 0 when it met none; the name lasts until
// the next open.
struct stream_unreadable {
    int error;
    const char *name;
};
stream_unreadable stream_last_unreadable(void);
// Replacing a file whole: the bytes go to "<file>.tmp" beside it, and stream_commit puts that
// in the file's place only when every byte was written, so a crash or a full disk mid-write
// never loses the old file. "@" paths name the user folder's file. Null when it can't open
// (after the console line). The temporary file is always made new.
stream *stream_open_replace(const char *path);
// Closes and renames; 1 when the file was replaced, else 0 after a console line, with the old
// file kept and the temporary removed. stream_close instead abandons the new bytes.
int stream_commit(stream *s);
// The folder a written path's file goes in, entered as saves enter it (made when missing,
// never through a link in the user folder): a descriptor (vorn_os_close), with the file's
// name there in name; -1 with errno set.
int stream_save_folder(const char *path, char *name, int size);
// Replaces "to" whole with the bytes of "from"; 0 when "from" can't be read whole or "to"
// can't be written (after a console line), with "to" as it was.
// The console line of a save that failed, for the writers that find out themselves.
void stream_save_failed(const char *path, int error);
int stream_copy_file(const char *from, const char *to);
int stream_getc(stream *s);                              // -1 at the end
char *stream_gets(stream *s, char *buffer, int size);
int stream_read(stream *s, void *buffer, int n);
int stream_putc(stream *s, int byte);                    // 1 on success
int stream_puts(stream *s, const char *text);
int stream_write(stream *s, const void *data, int n);
int stream_printf(stream *s, const char *format, ...) __attribute__((format(printf, 2, 3)));
void stream_flush(stream *s);
// A long recording gives its bytes to the disk as it goes, so that the sync of its commit, in
// the frame that ends it, has only the last of them to wait for: stream_hand_on flushes and
// starts the disk writing all written so far, without waiting; stream_bytes_held says how many
// bytes were written since (all of them before the first call).
void stream_hand_on(stream *s);
long long stream_bytes_held(stream *s);
int stream_seek(stream *s, int position);                // plain streams only
int stream_scanf(stream *s, const char *format, ...);
// Text files the game reads whole (the configuration, a series and its standings, racing
// lines) never come near sizes such as these; one far beyond is damaged, and reading it would
// hold the game for as long as the disk takes.
constexpr long long STREAM_SETTINGS_MOST = 1 << 20;  // the configuration, a series, standings
constexpr long long STREAM_LINES_MOST = 64 << 20;    // a racing lines file (the shipped ones: 3 MB)
// Reads end after most more bytes. A plain file or an archive member that holds more is known
// at once; a gzip stream once its inflated bytes pass most. Then stream_past_limit is 1 and
// nothing more is delivered.
void stream_limit(stream *s, long long most);
int stream_past_limit(const stream *s);
// The console line of a file refused for its size: "<what>: '<name>' is larger than N bytes,
// which no such file reaches".
void stream_limit_say(const char *what, const char *name, long long most);
// The most bytes that reads could still deliver (for a gzip stream, what its compressed bytes
// could inflate to), so a reader can refuse a count that its file cannot hold before
// allocating for it.
long long stream_bytes_left_max(stream *s);
