// terrain/clipmap.h: the ground textures rendered off screen: six rings of 4 x 4 clipmap
// tiles around the viewer and the coarse tiles under everything else.
#pragma once
#include "terrain/terrain.h"

constexpr int COARSE_RING = 6;  // the drawing's ring number of the coarse tiles

// Origin, in ring-g tiles, of ring g's 4 x 4 window around the viewer cell (cx, cz).
void clipmap_window(const terrain *t, int g, int cx, int cz, int *wx, int *wz);
// The ring (0..5, or COARSE_RING) whose texture a node of level k is drawn with: the first
// ready ring from its own size (or the skip) whose window holds it.
int clipmap_node_ring(const terrain *t, int k, int a, int b);
// Marks for re-rendering every coarse tile and clipmap slot (of the rings drawn) that the
// cell rectangle touches; a slot already waiting keeps its older stamp.
void ground_textures_mark_cells(terrain *t, int x0, int z0, int x1, int z1);
// Per frame, before the view is set up: moves the rings, re-renders the dirty coarse tiles
// and at most one clipmap tile. Changes the viewport, the matrices and, without frame buffer
// objects, the back buffer.
void ground_clipmap_update(terrain *t);
// The same with at most coarse_budget coarse tiles (0: all), the nearest the viewer first,
// so that a change over the whole field costs its pictures over several frames.
void ground_clipmap_update_within(terrain *t, int coarse_budget);

// Only the tests call these:
// Renders count x count tiles from tile (x, z), their decals and shading into texture.
void ground_tile_render(terrain *t, unsigned int texture, int tile_x, int tile_z, int count);
void ground_clipmap_set_workaround(int on);  // for tests; -1 decides again from the renderer
// Pieces per side that a decal of this size is cut into: 1, or with the workaround on and
// a size above 256 the smallest power of two from 2 up that brings a piece to 256 or less.
int ground_decal_pieces(float size);
