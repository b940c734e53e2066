// terrain/terrain_draw.h: the height field drawn as a restricted quadtree of triangle fans,
// each textured with the ground texture tile that covers it.
#pragma once
#include "terrain/terrain.h"

// Draws for the viewer_position and view_direction stored in the record, with the current
// projection and modelview.
void terrain_draw(terrain *t);
// The same fans in the opposite order, nearest first, for drawing with the depth test: the
// ground that hills hide is then never shaded.
void terrain_draw_nearest_first(terrain *t);
