// tests/terrain/decal_test.cpp
#include <gtest/gtest.h>
#include "core/helpers.h"
#include <cmath>
#include <vector>
#include "terrain/decal.h"
#include "tests/terrain/terrain_fixture.h"

// A 256 ft field (n = 7, cells of 1 ft): decal cells of 32 ft.
static terrain *decal_field(void)
{
    terrain *t = fixture_terrain(7, 1.0f, [](int, int) { return 0.0f; });
    // The grid cells must exist before a decal is inserted; the fixture terrain comes without
    // them.
    decal_storage_create(t);
    return t;
}

// Only appends and returns the index. The grid does not know the decal until decal_insert or
// decal_grid_rebuild runs, which lets tests choose the order of insertion.
static int add_decal(terrain *t, float x, float z, float angle, float size, float factor)
{
    decal d;
    decal_set(&d, 1, x, z, angle, size, factor);
    growable_array_append(&t->decals, &d);
    return t->decals.count - 1;
}

static std::vector<int> items(const growable_array *a)
{
    return std::vector<int>((int *)a->data, (int *)a->data + a->count);
}

// Searches the whole grid and lists a cell once for each occurrence, so a decal entered twice in
// one cell would show as a repeated number.
static std::vector<int> cells_holding(terrain *t, int i)
{
    std::vector<int> cells;
    for (int c = 0; c < DECAL_GRID * DECAL_GRID; c++)
        for (int v : items(&t->decal_cells[c]))
            if (v == i)
                cells.push_back(c);
    return cells;
}

TEST(decal, enters_the_cells_its_bounding_box_covers)
{
    terrain *t = decal_field();
    decal_insert(t, add_decal(t, 128.0f, 128.0f, 0.0f, 10.0f, 1.0f));
    // The box runs from 123 to 133 on both axes and crosses the border at 128, so it touches
    // columns and rows 3 and 4: 3 x 8 + 3 = 27, then 28, 35 and 36.
    EXPECT_EQ(cells_holding(t, 0), (std::vector<int>{27, 28, 35, 36}));
    decal_insert(t, add_decal(t, 2.0f, 3.0f, 0.3f, 20.0f, 2.0f));
    EXPECT_EQ(cells_holding(t, 1), (std::vector<int>{0}));
    decal_insert(t, add_decal(t, 300.0f, -50.0f, 0.0f, 4.0f, 1.0f));
    // A decal outside the field is clamped to the nearest cell: x = 300 to column 7, z = -50 to
    // row 0.
    EXPECT_EQ(cells_holding(t, 2), (std::vector<int>{7}));
}

TEST(decal, rotation_widens_the_bounding_box)
{
    terrain *t = decal_field();
    // 45 degrees: half extents size x sqrt(2) / 2 = 14.1 ft, so x = 20 reaches cell 1.
    decal_insert(t, add_decal(t, 46.0f, 16.0f, PI / 4.0f, 20.0f, 1.0f));
    // 46 - 14.1 = 31.9 falls just short of the border at 32. Unrotated, the box starts at 36 and
    // stays in cell 1.
    EXPECT_EQ(cells_holding(t, 0), (std::vector<int>{0, 1}));
    decal_insert(t, add_decal(t, 46.0f, 16.0f, 0.0f, 20.0f, 1.0f));
    EXPECT_EQ(cells_holding(t, 1), (std::vector<int>{1}));
}

TEST(decal, cells_stay_sorted_and_removal_takes_one_occurrence)
{
    terrain *t = decal_field();
    for (int k = 0; k < 10; k++)
        add_decal(t, 10.0f, 10.0f, 0.0f, 2.0f, 1.0f);
    decal_insert(t, 5);
    decal_insert(t, 2);
    decal_insert(t, 9);
    // Inserting 2 a second time must change nothing, as the cells hold an index once.
    decal_insert(t, 2);
    EXPECT_EQ(items(&t->decal_cells[0]), (std::vector<int>{2, 5, 9}));
    decal_remove(t, 5);
    EXPECT_EQ(items(&t->decal_cells[0]), (std::vector<int>{2, 9}));
    decal_remove(t, 7);  // not in the cell
    EXPECT_EQ(items(&t->decal_cells[0]), (std::vector<int>{2, 9}));
    // The rebuild works from the decal array, so the decals never inserted, and the one removed,
    // all come back.
    decal_grid_rebuild(t);
    EXPECT_EQ(items(&t->decal_cells[0]), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(decal, rectangles_merge_their_cells_without_duplicates)
{
    terrain *t = decal_field();
    add_decal(t, 10.0f, 10.0f, 0.0f, 2.0f, 1.0f);   // cell 0
    add_decal(t, 40.0f, 10.0f, 0.0f, 2.0f, 1.0f);   // cell 1
    add_decal(t, 400.0f, 0.0f, 0.0f, 2.0f, 1.0f);   // cell 7 (beyond the edge)
    add_decal(t, 32.0f, 10.0f, 0.0f, 8.0f, 1.0f);   // cells 0 and 1
    decal_grid_rebuild(t);
    const growable_array *one = decals_in_rect(t, 1.0f, 1.0f, 20.0f, 20.0f);
    // A rectangle within one cell gets that cell's own array rather than a copy, so a caller must
    // not change the result.
    EXPECT_EQ(one, &t->decal_cells[0]) << "one cell: its own array";
    EXPECT_EQ(items(one), (std::vector<int>{0, 3}));
    // Cell 0 holds 0 and 3, cell 1 holds 1 and 3; the merge keeps the order and drops the second
    // 3.
    EXPECT_EQ(items(decals_in_rect(t, 1.0f, 1.0f, 50.0f, 20.0f)), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(items(decals_in_rect(t, -100.0f, -100.0f, 1000.0f, 1000.0f)), (std::vector<int>{0, 1, 2, 3}));
}

TEST(decal, marks_the_ground_textures_beneath_it)
{
    terrain *t = decal_field();
    int m = terrain_coarse_count(7);
    // The fixture has no ground textures, so the dirty bitmap is made by hand; one byte has room
    // for the coarse tiles of this field.
    t->coarse_tile_dirty = (uint8_t *)calloc(1, 1);
    t->frame_stamp = 77;
    // A known viewer cell fixes where the ring windows lie; at 0 they start at the field's corner.
    t->viewer_cell_x = t->viewer_cell_z = 0;
    ground_texture_skip = 0;
    // x 130..134, z 10..14: coarse tile column 1, row 0.
    decal_insert(t, add_decal(t, 132.0f, 12.0f, 0.0f, 4.0f, 1.0f));
    EXPECT_EQ(t->coarse_tile_dirty[0], 1 << (0 * m + 1));
    // Ring 5 (window of 4 x 4 tiles of 64 cells from 0): slot (row 0, column 2) covers 128..192.
    EXPECT_EQ(t->clipmap_dirty_stamp[5][2], 77);
    EXPECT_EQ(t->clipmap_dirty_stamp[5][0], 0);
    EXPECT_EQ(t->clipmap_dirty_stamp[5][4], 0);
    // Ring 0 (tiles of 2 cells from 0) covers only 0..8: untouched.
    for (int k = 0; k < CLIPMAP_RING_TILES; k++)
        EXPECT_EQ(t->clipmap_dirty_stamp[0][k], 0);
    t->frame_stamp = 90;
    decal_insert(t, 0);
    // Keeping the first stamp preserves the slot's place in the queue, since slots are re-rendered
    // oldest change first. A newer stamp would push back a slot that keeps changing.
    EXPECT_EQ(t->clipmap_dirty_stamp[5][2], 77) << "an older change keeps its stamp";
}
