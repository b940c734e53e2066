// track/object_grid.h: an 8 x 8 grid over the inner three quarters of the field listing the
// statues with a shape near each cell, so a bike tests only the statues near it.
#pragma once
#include "core/growable_array.h"

constexpr int OBJECT_GRID = 8;

extern growable_array object_grid[OBJECT_GRID * OBJECT_GRID];  // ints, row z major
extern growable_array object_grid_scratch[2];                  // ints, for the bike's collision

int object_grid_cell(float v);  // the column (or row) of a coordinate, clamped to 0..7
void object_grid_create(void);  // empty cells; the scratch arrays once per run
void object_grid_free(void);    // the cells; null storage afterwards
void object_grid_rebuild(void);

// Only the tests call these:
void object_grid_insert(int statue_index);
