// terrain/low_detail.h: upkeep of the low-detail shading textures, the shading layer of
// every ground texture.
#pragma once
#include "terrain/terrain.h"

// Regenerates up to count dirty textures, round robin from the cursor (count 0: all), and
// marks the coarse and clipmap tiles over them for re-rendering.
void low_detail_update(terrain *t, int count);
// Marks dirty every texture whose 448-cell block meets the vertex rectangle.
void low_detail_mark_dirty(terrain *t, int x0, int z0, int x1, int z1);
