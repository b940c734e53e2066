// platform/vorn_os.h: the operating system's folders, files and desktop shell.
#pragma once

// The user's data folder: $XDG_DATA_HOME, else $HOME/.local/share; no trailing "/".
// 1 on success, 0 when neither is known or the buffer is too small.
int vorn_os_user_data_folder(char *buffer, int size);
// The full path of the running program file; 0 when it cannot be read or does not fit.
int vorn_os_program_file(char *buffer, int size);
// Creates one folder; 1 when it exists afterwards.
int vorn_os_make_folder(const char *path);
// Opens a folder in the desktop's file manager (xdg-open, never through a shell); 1 when started.
int vorn_os_open_folder(const char *path);
// Renames a file; fails (0) when the target already exists.
int vorn_os_rename(const char *from, const char *to);
