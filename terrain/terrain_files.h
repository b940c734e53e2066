// terrain/terrain_files.h: a track folder's ground files, loaded into and saved from a terrain.
#pragma once
#include "terrain/terrain.h"

struct stream;

// folder is the track's "@" path without a trailing "/". 0 after a console line; the record
// is then empty again.
int terrain_load(terrain *t, const char *folder);
// Writes "terrain.png", "terrain.hf", both shading files, "tilemap" and, when the track has
// decals, "decals" into the folder (plain path or "@" path, no trailing "/"); needs no GL
// context when the track has no decals. 0 after a console line. (terrain_save, in
// track/track.h, writes into the current track's folder.)
int terrain_save_to(terrain *t, const char *folder);
// The parts of a save, each tried whatever became of the others: the ground (the heights, their
// range and their lighting, saved all together or not at all), the tile map, the decals.
enum { TERRAIN_PART_GROUND, TERRAIN_PART_TILES, TERRAIN_PART_DECALS, TERRAIN_PART_COUNT };
int terrain_save_part_to(terrain *t, const char *folder, int part);
// Completes a save of the ground that a crash cut short, so the load never pairs new heights
// with an old range or old lighting, then removes the temporaries a kill left of the ground's
// files; 0 after a console line when the save can't be completed (its files then stay).
// Every reader of the ground files (the load, the track's hash, the server's) calls it first.
int terrain_save_finish(const char *folder);
void terrain_free(terrain *t);
// Opens folder + "/" + file; with report set a failure prints "Can't open '...'".
stream *track_file_open(const char *folder, const char *file, const char *mode, int report);
