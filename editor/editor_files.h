// editor/editor_files.h: the track's "edinfo" (its gradients) and the "track.pov" export.
#pragma once

struct stream;

// Reads "@" + current_track + "/edinfo" into the gradients; no file is no error.
void edinfo_read(void);
// Writes the gradients as an "edinfo" file at path; 0 after "Can't open 'edinfo'" on the console.
int edinfo_write_to(const char *path);
void pov_export(void);  // "@" + current_track + "/track.pov"; silently nothing when it cannot open

// Only the tests call these:
int edinfo_read_from(const char *path);  // 0 when the file cannot be opened
int pov_export_to(const char *path);
void pov_write_identifier(stream *s, const char *name);
