// fuzz/fuzz_track_env.h: the world that track files are read into (window, physics, object
// grid, the game's terrain record) and a track folder of the user folder made from parts.
#pragma once
#include "fuzz/fuzz_env.h"

// fuzz_setup with the game data and GL, then the physics world and the object grid.
void fuzz_track_setup(void);
// Copies a file of the game data ("@" path) into the user folder under name.
void fuzz_copy_data(const char *from, const char *name);
// Each present part is written as folder/names[i], each absent one removed.
void fuzz_put_parts(const char *folder, const char *const *names, const fuzz_part *parts, int count);
// Frees the textures and models that the last load made.
void fuzz_purge_caches(void);
