// ai/lines_file.h: the "ct03" racing-lines file of a track and robot skill.
#pragma once

struct stream;
struct line_slot;

// Counts past these are a damaged file, refused before anything is allocated.
constexpr int LINES_MAX_POINTS = 1 << 16;   // 4.5 hours of samples in one segment
constexpr int LINES_MAX_RECORDS = 1 << 16;

// Empties the table and reads "@<track>/<lines file of the skill>"; the race reset prunes and
// analyses it after a progress frame.
void lines_read(int skill);
// Writes the table to "@<track>/<file name>", unless learning is off.
void lines_write(const char *file_name);
// The race reset's store before it empties the table: the loaded skill's file.
void lines_store_loaded(void);

// Only the tests call these:
// Reads a file of any path into the table (emptied first); 1 when its header matched.
int lines_read_path(const char *path);
int lines_write_path(const char *path);  // 1 when the file was written
