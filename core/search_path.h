// core/search_path.h: the search folders (the user folder, then QV_HOME or the game's
// installation folder: the program's own, or the installed data folder).
#pragma once

constexpr int PATH_MAX_LENGTH = 511;  // longest path a stream or rename takes

extern int search_path_count;  // -1 until the list is built

// first + second with "\" made "/" and runs of "/" made one; a new text (mem_alloc), null
// when either part is null.
char *path_join(const char *first, const char *second);
// 1 when a relative name from a file or a datagram stays inside the folder it is joined to:
// not empty, no leading "/", no "\\" or ":" and no ".." component.
int path_name_is_safe(const char *name);
const char *search_path_get(int i);  // null outside the list; the first call builds it
const char *search_path_user_folder(void);  // the user folder (ends in "/"), null when unknown
// Creates every folder named by a prefix of path that ends before a "/"; 1 when the last
// one exists afterwards (or there was none).
int path_create_folders(const char *path);
// "@" paths are the user folder + the rest; fails when the target exists or a path would
// not fit in PATH_MAX_LENGTH.
int file_rename(const char *from, const char *to);
// The file system path of a plain or "@" path, "@" meaning the user folder only (where the
// game writes); 0 when there is no user folder or the result would not fit.
int user_path(const char *path, char out[PATH_MAX_LENGTH + 1]);
// Creates the user folder and opens it in the desktop shell; 1, or 0 after a console line
// that says why.
int user_folder_open(void);
// Says on the console and on stderr when the user folder cannot be written (the folder and
// the reason: nothing will be saved); 1 when it can, or when there is none.
int user_folder_check(void);
// Creates the user folder and names "lastlog.txt" in it as the log (VORN_LOGFILE still
// wins); before anything else is logged.
void user_folder_name_log(void);

// Only the tests call these:
// The installation folder of a program in program_folder: that folder when it holds
// "zzzz.qva" (a build's bin folder), else the installed data folder beside it when that one
// does, else the program's folder (where the start-up check then finds no data); a new text.
char *search_path_install_folder(const char *program_folder);
int user_folder_create(void);         // creates the user folder and its parents; 0 without one
// Forgets the list, so the next call builds it again from the environment (a test's own
// QV_HOME and user folder); the file index built over the old list must be freed first.
void search_path_reset(void);
