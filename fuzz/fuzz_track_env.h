// fuzz/fuzz_track_env.h: the world that track files are read into (window, physics, object
// grid, the game's terrain record) and a track folder of the user folder made from parts.
#pragma once
#include "fuzz/fuzz_env.h"

// fuzz_setup with the game data and GL, then the physics world and the object grid.
void fuzz_track_setup(void);
// For harnesses whose input ends at the load (nothing drawn): no error pass nor low-detail
// textures over the checked heights, and the cheapest ground tiles.
void fuzz_track_load_only(void);
// Copies a file of the game data ("@" path) into the user folder under name.
void fuzz_copy_data(const char *from, const char *name);
// Each present part is written as folder/names[i], each absent one removed.
void fuzz_put_parts(const char *folder, const char *const *names, const fuzz_part *parts, int count);
// The track folder of the next input and its load: the data's textures and models stay
// cached for the whole run, those of the user folder are freed after the load. Two folder
// names take turns, so a file of the input cached by its name (a map picture) is never the
// one of the input before.
const char *fuzz_load_begin(void);
void fuzz_load_end(void);
extern const char *const FUZZ_FOLDERS[2];
// 0 when a "terrain.hf" part names a level count the reader accepts above the smallest: a
// larger field only repeats the same passes over more samples (seconds for the largest),
// so the harness rejects it; every other header still goes to the reader.
int fuzz_field_is_smallest(const fuzz_part &heights);
