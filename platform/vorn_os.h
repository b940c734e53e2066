// platform/vorn_os.h: the operating system's folders, files and desktop shell.
#pragma once
#include <cstdio>

// The user's data folder: $XDG_DATA_HOME, else $HOME/.local/share; no trailing "/".
// 1 on success, 0 when neither is known or the buffer is too small.
int vorn_os_user_data_folder(char *buffer, int size);
// The full path of the running program file; 0 when it cannot be read or does not fit.
int vorn_os_program_file(char *buffer, int size);
// Creates one folder; 1 when it exists afterwards.
int vorn_os_make_folder(const char *path);
// 1 when a new file can be made in the folder (one is made there and removed again), else 0
// with errno set: permission bits alone would not say it for root, an immutable folder or a
// read-only mount.
int vorn_os_folder_writable(const char *path);
// Opens a folder in the desktop's file manager (xdg-open, never through a shell): 1 when it
// did; 0 with errno set when xdg-open could not be started (ENOENT: there is none), 0 with
// errno 0 when it ran and failed.
int vorn_os_open_folder(const char *path);
// Renames a file; fails (0) when the target already exists.
int vorn_os_rename(const char *from, const char *to);
// Opens a regular file to read ("r" or "rb"), never waiting on what the name holds: null when
// it can't, with *other naming what stands there instead when that is neither a file nor a
// folder ("a FIFO", "a device", "a socket"), else null.
FILE *vorn_os_open_read(const char *path, const char *mode, const char **other);

// Saves. The folder rel (a "/"-separated path, "" for root itself) below root, each part made
// when missing and none of them entered through a link: a descriptor, or -1 with errno set.
int vorn_os_folder_below(const char *root, const char *rel);
// A new file name in that folder, opened for writing; a file or link already of that name is
// removed first (a link is never followed). A descriptor, or -1 with errno set.
int vorn_os_create_new(int folder, const char *name);
// Puts from in to's place within the folder in one step; 1, or 0 with errno set.
int vorn_os_replace_in(int folder, const char *from, const char *to);
void vorn_os_remove_in(int folder, const char *name);
// Gives the file from in the folder the second name to as well, replacing a file of that name;
// 1, or 0 with errno set.
int vorn_os_link_in(int folder, const char *from, const char *to);
void vorn_os_close(int descriptor);
// Puts what was written to a file (a descriptor, or a name in the folder, not through a link)
// or a folder's entries on the disk; 1, or 0 with errno set.
int vorn_os_sync(int descriptor);
// Starts putting what was written to a file on the disk, without waiting for it: a later sync
// then waits only for the rest. 0 where the descriptor has no such writing (a pipe).
int vorn_os_start_writeback(int descriptor);
int vorn_os_sync_in(int folder, const char *name);
// What a name in the folder is, a link not followed.
enum { VORN_OS_NOTHING, VORN_OS_FILE, VORN_OS_FOLDER, VORN_OS_OTHER };
int vorn_os_kind_in(int folder, const char *name);
// 1 when the two names in the folder are one file (links of it), links not followed.
int vorn_os_same_file_in(int folder, const char *a, const char *b);
// Only the tests call this: the disk stops, as at a power cut, after this many more saving
// steps (a file made, synced, renamed or removed by the functions above); every later one
// fails with EIO and changes nothing. -1: no stop.
void vorn_os_test_stop_after(int steps);

// SIGTERM, SIGINT and SIGHUP ask the program to quit: the first only raises the flag, so the
// program ends as it would by its own Quit; a second one ends it at once.
void vorn_os_catch_quit_signals(void);
// While on (a start-up, before anything is there to save, during reads and loads that may take
// long), the first quit signal already ends the program at once.
void vorn_os_quit_signals_at_once(int on);
int vorn_os_quit_signalled(void);  // the signal number asked with, 0 while none came
