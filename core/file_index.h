// core/file_index.h: every loose data file and archive member, sorted, built once.
#pragma once
#include "core/growable_array.h"

struct file_index_entry {
    const char *container;  // the loose file's path, or the archive's
    const char *name;       // "/"-separated, relative to the search folder, or the member name
    int offset;             // where the data begin in the container
    int size;
    int priority;           // search folder number; archives count on after the folders
};

extern growable_array file_index;  // of file_index_entry
extern int file_index_ready;

int file_index_build(void);              // once per run; later calls do nothing
const char *const *file_index_list(void);  // the distinct names, null-terminated
// The first entry whose name equals name, or name + ".gz", without regard to case;
// *gzip is set for the second form. Null when there is none.
const file_index_entry *file_index_find(const char *name, int *gzip);
// The same, the n-th such entry in index order (0 is the first); null past the last.
const file_index_entry *file_index_find_nth(const char *name, int n, int *gzip);

// Only the tests call these:
void file_index_free(void);              // forgets the index; the next open builds it again
