// race/results_file.h: "@results.txt", the classification of the race just finished.
#pragma once

struct standings_entry;

// Rewrites "@results.txt" with the riders of the entries, in their order, the finished ones
// first (the final classification's order); 0 when the file cannot be saved (after a console line).
int results_file_write(const standings_entry *entries, int count);
// What the last write gave: 1 saved, 0 failed, -1 none since the start.
extern int results_file_saved;
