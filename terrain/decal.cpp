// terrain/decal.cpp
#include "terrain/decal.h"
#include "terrain/clipmap.h"
#include <cmath>

// Files each decal's index in every grid cell its bounding box covers, so that a rectangle query
// reads a few cells and not the whole array. Each cell's list rises by index without duplicates,
// and that is the order decals are drawn in. Insertion and removal work out the cells from the
// decal's present values, so a decal has to be removed before it is moved or resized and inserted
// again afterwards. Both also mark the ground textures under it for re-rendering.
static void decal_mark_dirty(terrain *t, int i);

// Sine and cosine are stored for the box and the drawing, so a new angle must come through here or
// they go stale.
void decal_set(decal *d, unsigned int texture, float x, float z, float angle, float size, float factor)
{
    d->texture = texture;
    d->x = x;
    d->z = z;
    d->angle = angle;
    d->size = size;
    d->factor = factor;
    d->sine = std::sin(angle);
    d->cosine = std::cos(angle);
}

void decal_storage_create(terrain *t)
{
    growable_array_create(&t->decals, sizeof(decal));
    for (growable_array &a : t->decal_scratch)
        growable_array_create(&a, sizeof(int));
    for (growable_array &a : t->decal_cells)
        growable_array_create(&a, sizeof(int));
}

void decal_storage_free(terrain *t)
{
    if (!t->decals.data)
        return;
    growable_array_free(&t->decals);
    for (growable_array &a : t->decal_scratch)
        growable_array_free(&a);
    for (growable_array &a : t->decal_cells)
        growable_array_free(&a);
    // Emptied so that a second call finds no data and returns at the top.
    t->decals = {};
    for (growable_array &a : t->decal_scratch)
        a = {};
    for (growable_array &a : t->decal_cells)
        a = {};
}

static int grid_cell(const terrain *t, float v)
{
    // Places off the field belong to the edge cells, for decals and queries alike, so such decals
    // can still be found. NaN goes to cell 0.
    float c = std::floor(v / t->field_size * (float)DECAL_GRID);
    if (!(c >= 0.0f))
        return 0;
    return c > (float)(DECAL_GRID - 1) ? DECAL_GRID - 1 : (int)c;
}

// Half the sides of the upright box around the rotated quad. A square of size 2 turned by 45
// degrees gives 0.707 + 0.707 = 1.414 each way.
static void half_extents(const decal *d, float *ex, float *ez)
{
    *ex = std::fabs(d->size * d->factor * d->cosine * 0.5f) + std::fabs(d->size * d->sine * 0.5f);
    *ez = std::fabs(d->size * d->factor * -d->sine * 0.5f) + std::fabs(d->size * d->cosine * 0.5f);
}

struct cell_range {
    int x0, z0, x1, z1;
};

static cell_range decal_cell_range(const terrain *t, const decal *d)
{
    float ex, ez;
    half_extents(d, &ex, &ez);
    return {grid_cell(t, d->x - ex), grid_cell(t, d->z - ez), grid_cell(t, d->x + ex), grid_cell(t, d->z + ez)};
}

static int *cell_items(const growable_array *a) { return (int *)a->data; }

// Marks the ground under decal i and hands each cell its box covers to visit.
template <class F> static void for_each_decal_cell(terrain *t, int i, F visit)
{
    const decal *d = (const decal *)growable_array_at(&t->decals, i);
    if (!d)
        return;
    decal_mark_dirty(t, i);
    cell_range r = decal_cell_range(t, d);
    for (int z = r.z0; z <= r.z1; z++)
        for (int x = r.x0; x <= r.x1; x++)
            visit(&t->decal_cells[z * DECAL_GRID + x]);
}

void decal_insert(terrain *t, int i)
{
    for_each_decal_cell(t, i, [i](growable_array *cell) {
        int *items = cell_items(cell);
        int at = 0;
        // Stops past the last index not above i. In a cell with 2, 5, 9, index 5 stops at 2 and
        // finds itself just before; index 7 stops there too and goes in between 5 and 9.
        while (at < cell->count && items[at] <= i)
            at++;
        if (at > 0 && items[at - 1] == i)
            return;  // already there: the cells hold no duplicates
        if (at == cell->count)
            growable_array_append(cell, &i);
        else
            growable_array_insert(cell, at, &i);
    });
}

// The decal must still be in the array: its values tell which cells to search, and without it
// nothing is removed.
void decal_remove(terrain *t, int i)
{
    for_each_decal_cell(t, i, [i](growable_array *cell) {
        int *items = cell_items(cell);
        for (int k = 0; k < cell->count; k++)
            if (items[k] == i) {
                growable_array_remove(cell, k);
                return;
            }
    });
}

void decal_grid_rebuild(terrain *t)
{
    for (growable_array &a : t->decal_cells)
        a.count = 0;
    // Rising order puts each index at the end of its cells. The ground under every decal is marked
    // as well.
    for (int i = 0; i < t->decals.count; i++)
        decal_insert(t, i);
}

const growable_array *decals_in_rect(terrain *t, float x0, float z0, float x1, float z1)
{
    int cx0 = grid_cell(t, x0 < x1 ? x0 : x1), cx1 = grid_cell(t, x0 < x1 ? x1 : x0);
    int cz0 = grid_cell(t, z0 < z1 ? z0 : z1), cz1 = grid_cell(t, z0 < z1 ? z1 : z0);
    // A rectangle within one cell gets that cell's own list without a copy, so the result is valid
    // only until the decals change or the next query.
    if (cx0 == cx1 && cz0 == cz1)
        return &t->decal_cells[cz0 * DECAL_GRID + cx0];
    int current = 0;
    t->decal_scratch[0].count = t->decal_scratch[1].count = 0;
    for (int z = cz0; z <= cz1; z++)
        for (int x = cx0; x <= cx1; x++) {
            // The two scratch arrays take turns as input and output, so no merge writes to the
            // list it is reading.
            growable_array_merge_ints(&t->decal_scratch[current], &t->decal_cells[z * DECAL_GRID + x],
                         &t->decal_scratch[1 - current]);
            current = 1 - current;
        }
    return &t->decal_scratch[current];
}

// Cells from a world coordinate, truncated toward zero; absurd values stay within int range.
static int cell_of(const terrain *t, float v)
{
    float c = v / t->cell_size;
    // Twice the field's width in cells.
    float limit = (float)(4 << t->level_count);
    if (!(c >= -limit))
        return -(4 << t->level_count);
    return c > limit ? (4 << t->level_count) : (int)c;
}

static void decal_mark_dirty(terrain *t, int i)
{
    const decal *d = (const decal *)growable_array_at(&t->decals, i);
    // Without heights there is no ground to re-render.
    if (!d || !t->heights)
        return;
    float ex, ez;
    half_extents(d, &ex, &ez);
    int cx0 = cell_of(t, d->x - ex), cx1 = cell_of(t, d->x + ex);
    int cz0 = cell_of(t, d->z - ez), cz1 = cell_of(t, d->z + ez);
    ground_textures_mark_cells(t, cx0, cz0, cx1, cz1);
}
