// terrain/terrain_textures.h: the ground textures a terrain load makes before any drawing.
#pragma once
#include "terrain/terrain.h"

// Assembles low-detail texture (row i, column j) with its mip chain in the record's scratch.
void low_detail_image_build(terrain *t, int i, int j, int *width, int *height);
void low_detail_textures_build(terrain *t);  // all L x L, dirty bits clear
// Frame buffer, clipmap placeholders and the coarse tiles (all dirty).
void ground_textures_prepare(terrain *t);
// Deletes the clipmap and coarse tiles, or keeps them for the next load when nothing was drawn
// into them: the checkers are the same for every load with the same tile size and GL.
void ground_textures_release(terrain *t);
void ground_textures_delete(unsigned int *ids, int count);  // the GL textures, each id left 0
