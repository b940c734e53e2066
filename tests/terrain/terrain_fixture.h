// tests/terrain/terrain_fixture.h: small height fields built in memory for the ground tests.
#pragma once
#include <cstdlib>
#include <cstring>
#include <functional>
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"

// Fills track_terrain with a field of 2^n tiles per side whose heights come from f(i, j); the
// arrays are made with malloc, as the load makes them, and those of an earlier field (with the
// shading and shadows a test gave it) are freed first.
inline terrain *fixture_terrain(int n, float cell, const std::function<float(int, int)> &f)
{
    terrain *t = track_terrain;
    for (void *old : {(void *)t->heights, (void *)t->tile_map, (void *)t->node_split_dist_sq,
                      (void *)t->node_split_dist_sq_next, (void *)t->node_enabled, (void *)t->shading,
                      (void *)t->shadows})
        free(old);
    t->shading = t->shadows = nullptr;
    // As a load starts them: an earlier test's frame buffer and changed tiles are not this one's.
    t->framebuffer = 0;
    memset(t->clipmap_dirty_stamp, 0, sizeof t->clipmap_dirty_stamp);
    int tiles = 1 << n;
    t->level_count = n;
    t->side = 2 * tiles + 1;
    t->cell_size = cell;
    t->tile_size = 2.0f * cell;
    t->field_size = (float)(2 * tiles) * cell;
    t->detail = terrain_detail;
    t->heights = (float *)calloc((size_t)t->side * t->side, sizeof(float));
    t->min_height = 1e30f;
    t->max_height = -1e30f;
    for (int j = 0; j < t->side; j++)
        for (int i = 0; i < t->side; i++) {
            float h = f(i, j);
            t->heights[j * t->side + i] = h;
            if (h < t->min_height)
                t->min_height = h;
            if (h > t->max_height)
                t->max_height = h;
        }
    t->tile_map = (uint8_t *)calloc((size_t)tiles * tiles, 1);
    int nodes = terrain_node_count(n);
    t->node_split_dist_sq = (float *)calloc(nodes, sizeof(float));
    t->node_split_dist_sq_next = (float *)calloc(nodes, sizeof(float));
    t->node_enabled = (uint8_t *)calloc((nodes + 7) / 8, 1);
    t->change_counter = 1;
    t->changed = t->locked = 0;
    terrain_error_pass_reset(t);
    t->viewer_cell_x = t->viewer_cell_z = VIEWER_CELL_NONE;
    return t;
}
