// terrain/decal.h: textured rectangles laid flat on the ground, and their 8 x 8 grid.
#pragma once
#include "terrain/terrain.h"

struct decal {
    unsigned int texture;  // GL id, never 0 for a loaded decal
    float x;               // centre
    float z;
    float angle;           // radians
    float size;            // feet along its own z axis
    float factor;          // width factor: size x factor along its own x axis
    float sine;
    float cosine;
};

// Sets the angle with its sine and cosine.
void decal_set(decal *d, unsigned int texture, float x, float z, float angle, float size, float factor);
// Creates the decal storage, the 64 cells and the scratch arrays (empty).
void decal_storage_create(terrain *t);
void decal_storage_free(terrain *t);
void decal_insert(terrain *t, int i);
void decal_remove(terrain *t, int i);
void decal_grid_rebuild(terrain *t);
// Sorted, duplicate-free indices of the decals near the rectangle; valid until the next call.
const growable_array *decals_in_rect(terrain *t, float x0, float z0, float x1, float z1);
