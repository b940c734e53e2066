// terrain/terrain_lod.h: the split distances of the terrain's quadtree, computed in slices.
#pragma once
#include "terrain/terrain.h"

constexpr int TERRAIN_PASS_BUDGET = 1000;  // work units per frame

// 1 when the split distances match the heights, 0 when the budget ran out (resumes next call).
int terrain_error_pass(terrain *t, int budget);
void terrain_error_pass_reset(terrain *t);  // a finished pass of counter 0 at level n
void terrain_update(terrain *t);            // per-frame upkeep
// After editing: the whole pass at once, and every clipmap ring rebuilt by the next updates.
void terrain_update_full(terrain *t);
