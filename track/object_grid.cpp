// track/object_grid.cpp
#include "track/object_grid.h"
#include <cmath>
#include "core/collision_shape.h"
#include "terrain/terrain.h"
#include "track/statues.h"

// Files the statues that have a shape under the grid cells their radius reaches.
// object_grid_create sets the cells up for ints and so comes before any insertion;
// object_grid_rebuild then empties them and inserts the whole statues array again.
growable_array object_grid[OBJECT_GRID * OBJECT_GRID];
growable_array object_grid_scratch[2];

int object_grid_cell(float v)
{
    float size = track_terrain->field_size;
    // With a field size of 800 a cell is 75 wide: 100 gives 0, 400 gives 4, and 700 gives 8, which
    // is clamped to 7.
    float cell = size > 0 ? floorf((v / size - 0.125f) * (4.0f / 3.0f) * OBJECT_GRID) : 0.0f;
    // Clamped as a float first, so a NaN or a huge coordinate cannot make a wild index.
    if (!(cell >= 0))
        return 0;
    return cell > OBJECT_GRID - 1 ? OBJECT_GRID - 1 : (int)cell;
}

void object_grid_create(void)
{
    for (growable_array &cell : object_grid) {
        growable_array_free(&cell);
        growable_array_create(&cell, sizeof(int));
    }
    for (growable_array &scratch : object_grid_scratch)
        if (!scratch.data)
            growable_array_create(&scratch, sizeof(int));
}

void object_grid_free(void)
{
    for (growable_array &cell : object_grid)
        growable_array_free(&cell);
}

void object_grid_insert(int i)
{
    const statue *s = statue_at(i);
    if (!s || !s->shape)
        return;
    float r = collision_shape_radius(s->shape);
    int x0 = object_grid_cell(s->x - r), x1 = object_grid_cell(s->x + r);
    int z0 = object_grid_cell(s->z - r), z1 = object_grid_cell(s->z + r);
    // The same index goes into each cell the statue's square touches, so a reader of several cells
    // can meet it more than once. Parts beyond the grid fall into the border cells.
    for (int row = z0; row <= z1; row++)
        for (int column = x0; column <= x1; column++)
            growable_array_append(&object_grid[row * OBJECT_GRID + column], &i);
}

void object_grid_rebuild(void)
{
    for (growable_array &cell : object_grid)
        cell.count = 0;
    for (int i = 0; i < statues.count; i++)
        object_grid_insert(i);
}
