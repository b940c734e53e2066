// terrain/terrain_shade.h: the lit colour of the ground, and dirt moved by the roost.
#pragma once
#include <cstdint>
#include "terrain/terrain.h"

void terrain_shade_vertex(const terrain *t, int x, int z, uint8_t out[3]);
// Relights every vertex of the rectangle (inclusive, clamped), dropping tints, and marks the
// low-detail textures over it dirty.
void terrain_shade_rect(terrain *t, int x0, int z0, int x1, int z1);
// Its relighting alone, marking nothing: disjoint rows may be relit on several threads at once.
void terrain_shade_rows(terrain *t, int x0, int z0, int x1, int z1);
void terrain_add_dirt(terrain *t, float x, float z, float amount);  // feet, signed

// Only the tests call these:
// Relights vertex (x, z) and moves its tint towards target by fraction.
void terrain_tint_vertex(terrain *t, int x, int z, float fraction, const int target[3]);
