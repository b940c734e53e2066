// editor/editor_terrain_tools.h: the height brushes, Snap and tile painting, applied per tick
// while a stroke runs, and the samplers of the saved heights they measure from.
#pragma once

struct terrain;

// The saved heights as the triangle surface of a coarser level (level_count: full resolution).
float editor_saved_height(const terrain *t, int level, int i, int j);
float editor_saved_height_world(const terrain *t, int level, float x, float z);

// One application at the cursor's world point (x, z); k is world feet per screen pixel.
// mode is one of the height brush modes (Raise .. Smudge, the four gradient paints).
void editor_height_brush(terrain *t, int mode, float x, float z, float k);
// The vertices Snap sets at the world point (x, z), borders included, and e: they take the
// saved surface of blocks 2^e cells wide. The outline draws the same block.
struct editor_snap_block {
    int i0, j0, i1, j1, e;
};
editor_snap_block editor_snap_block_at(const terrain *t, float x, float z);
void editor_snap(terrain *t, float x, float z);
void editor_paint_tiles(terrain *t, float x, float z, float k);
// The tile types whose codes are plain (A = B = the type) from type 0 on.
int editor_plain_tile_count(const terrain *t);

// Only the tests call these:
void editor_fix_tile_corner(terrain *t, int tile_x, int tile_z, int ground_type, int corner_mask);
