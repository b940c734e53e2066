// core/stream_group.h: files that are saved together, so a reader never meets some of them
// old and the others new (a height field, its range and its lighting).
#pragma once

// Each file of a group has been written whole as "<file>.tmp" in the folder ("@" path or
// plain path, no trailing "/"). The commit puts every temporary on the disk, then the empty
// marker file, renames each temporary over its file and removes the marker; from the moment
// the marker exists the new files are the saved ones. 1, or 0 after a console line: before the
// marker every temporary is removed and every old file stays; a rename that failed after it
// (the disk itself failing) leaves the marker and its temporary for stream_group_finish.
int stream_group_commit(const char *folder, const char *const *files, int count, const char *marker);
// Completes a commit that a crash or a failure cut short, before the files are read or
// written again; 1 when no commit is pending there any more (or none was).
int stream_group_finish(const char *folder, const char *const *files, int count, const char *marker);
// Removes the group's temporaries (a write of one failed).
void stream_group_discard(const char *folder, const char *const *files, int count);
// Removes the temporaries a process killed while writing left in the folder ("@" path or plain
// path): each "<file>.tmp" that is a regular file, and nothing else, so a user's own files and
// folders stay. Nothing is removed while the marker (when not null) says a commit still needs
// them: stream_group_finish first. No folder is made.
void stream_group_tidy(const char *folder, const char *const *files, int count, const char *marker);
// A single file, written whole as "<path>.tmp": on the disk and in its place; 1, or 0 after a
// console line with the old file kept and the temporary removed.
int stream_put_in_place(const char *path);
