// tests/terrain/ground_shading_test.cpp
#include <gtest/gtest.h>
#include <cmath>
#include "terrain/clipmap.h"
#include "terrain/low_detail.h"
#include "terrain/terrain_shade.h"
#include "tests/terrain/ground_fixture.h"
#include "terrain/lighting.h"

// Checks how changes to light and heights spread through the shading to the ground textures. The
// first tests need no GL: tinted_field lights every vertex and lowers its red by 20, and red_tint
// recomputes the light to tell a vertex that was lit afresh (0) from one whose tint survived
// (-20). The last test follows the later stages in GL, from a dirty low-detail block to its
// rebuilt texture and on to the coarse and ring tiles above it. The light is a global, so
// sun_overhead has to run before anything is shaded.
static void sun_overhead(void)
{
    lighting.sun_vector[0] = lighting.sun_vector[2] = 0.0f;
    lighting.sun_vector[1] = 1.0f;
    for (int m = 0; m < 3; m++) {
        lighting.sun_colour[m] = 1.0f;
        lighting.ambient[m] = 0.5f;
    }
}

// A lit field of 2^n tiles whose every vertex has a baked tint of -20 in red; no GL needed.
static terrain *tinted_field(int n)
{
    sun_overhead();
    // Uneven heights between 0 and 0.3 give the vertices different slopes, so light taken from the
    // wrong vertex is likely to show.
    terrain *t = fixture_terrain(n, 1.0f, [](int i, int j) { return 0.05f * (float)((i * 31 + j * 17) % 7); });
    size_t vertices = (size_t)t->side * t->side;
    t->shading = (uint8_t *)malloc(vertices * 3);
    t->shadows = (uint8_t *)calloc(vertices, 1);
    for (int z = 0; z < t->side; z++)
        for (int x = 0; x < t->side; x++) {
            uint8_t *v = &t->shading[(z * t->side + x) * 3];
            terrain_shade_vertex(t, x, z, v);
            // The subtraction is in unsigned bytes, so it works as a tint only while the lit red
            // is at least 20; below that it would wrap round.
            v[0] -= 20;
        }
    t->low_detail_count = terrain_low_detail_count(n);
    t->low_detail_dirty = (uint8_t *)calloc(1, 1);
    return t;
}

// Recomputes the light from the present heights, so the tint can still be told from the light
// after the ground has moved.
static int red_tint(const terrain *t, int x, int z)
{
    uint8_t lit[3];
    terrain_shade_vertex(t, x, z, lit);
    return (int)t->shading[(z * t->side + x) * 3] - lit[0];
}

TEST(ground_shading, shade_rect_relights_its_rectangle_only_and_marks_its_blocks)
{
    terrain *t = tinted_field(8);  // 512 cells: 2 x 2 low-detail blocks
    terrain_shade_rect(t, 450, 12, 440, 5);  // corners in any order
    // Looks two vertices beyond the rectangle on each side, to catch light spilling over its edge.
    // Both edges of the rectangle belong to it.
    for (int z = 3; z < 15; z++)
        for (int x = 438; x < 453; x++) {
            bool inside = x >= 440 && x <= 450 && z >= 5 && z <= 12;
            ASSERT_EQ(red_tint(t, x, z), inside ? 0 : -20) << x << " " << z;
        }
    // Columns 440 to 450 straddle the block border at 448, so bits 0 and 1 are set.
    EXPECT_EQ(t->low_detail_dirty[0], 0x3) << "blocks (0, 0) and (0, 1)";

    t->low_detail_dirty[0] = 0;
    terrain_shade_rect(t, -50, 500, 3, 9000);  // clamped to the field
    // The field has 513 vertices a side, so clamping must still reach the last one, 512. The
    // rectangle becomes x 0 to 3, z 500 to 512.
    EXPECT_EQ(red_tint(t, 0, 512), 0);
    EXPECT_EQ(red_tint(t, 3, 500), 0);
    EXPECT_EQ(red_tint(t, 4, 500), -20);
    // Row 500 lies past 448, in the second row of blocks: index 1 x 2 + 0 = 2, which is bit value
    // 4.
    EXPECT_EQ(t->low_detail_dirty[0], 0x4) << "block (1, 0)";
}

TEST(ground_shading, dirt_changes_heights_and_colours_in_its_rectangle_only)
{
    terrain *t = tinted_field(7);
    // Both arrays are copied first, because the dirt changes them in place.
    std::vector<float> heights(t->heights, t->heights + t->side * t->side);
    std::vector<uint8_t> colours(t->shading, t->shading + t->side * t->side * 3);
    terrain_add_dirt(t, 40.3f, 60.7f, 0.5f);
    for (int z = 0; z < t->side; z++)
        for (int x = 0; x < t->side; x++) {
            int k = z * t->side + x;
            bool moved = t->heights[k] != heights[k];
            bool coloured = std::memcmp(&t->shading[3 * k], &colours[3 * k], 3) != 0;
            // Heights in the 4 x 4 vertices round the point, colours one vertex further.
            if (x < 39 || x > 42 || z < 59 || z > 62) {
                ASSERT_FALSE(moved) << x << " " << z;
            }
            // The light of a vertex depends on the slope to its neighbours, so colours may change
            // one vertex beyond the moved heights: 38 to 43 where the heights span 39 to 42.
            if (x < 38 || x > 43 || z < 58 || z > 63) {
                ASSERT_FALSE(coloured) << x << " " << z;
            }
        }
    EXPECT_NE(t->heights[60 * t->side + 40], heights[60 * t->side + 40]);
    // Vertex (43, 63) is the far corner of the recoloured area. A tint of -20 against the new
    // light means that the old tint was carried over, not replaced.
    EXPECT_EQ(red_tint(t, 43, 63), -20) << "relit around the dirt, its tint kept";
    EXPECT_EQ(t->change_counter, 1) << "no new level-of-detail pass for dirt";
}

// Counts the slots waiting to be rendered again; a stamp of 0 means that none is due.
static int stale_slots(const terrain *t)
{
    int c = 0;
    for (int g = 0; g < CLIPMAP_RINGS; g++)
        for (int s = 0; s < CLIPMAP_RING_TILES; s++)
            c += t->clipmap_dirty_stamp[g][s] != 0;
    return c;
}

TEST(ground_shading, one_low_detail_texture_a_frame_then_the_tiles_over_it)
{
    NEED_GL_WINDOW();
    ground_texture_skip = 0;
    terrain *t = ground_field(8);
    t->viewer_position[0] = t->viewer_position[2] = 470.0f;
    // Enough updates to fill the rings, so that the stamps seen later come from the shading change
    // alone.
    for (int k = 0; k < 100; k++)
        ground_clipmap_update(t);
    ASSERT_EQ(t->coarse_tile_dirty[0] | t->coarse_tile_dirty[1], 0);
    std::memset(t->shading, 64, (size_t)t->side * t->side * 3);
    low_detail_mark_dirty(t, 0, 0, 512, 512);
    ASSERT_EQ(t->low_detail_dirty[0], 0xf);
    // A recognisable stamp: terrain_update marks the slots with it and does not advance it, so 3
    // is still expected after several calls.
    t->frame_stamp = 3;

    terrain_update(t);
    EXPECT_EQ(t->low_detail_dirty[0], 0xe) << "block (0, 0) first";
    int w;
    std::vector<unsigned char> p = texture_pixels(t->low_detail_textures[0], &w);
    EXPECT_EQ(texel(p, w, 100, 100)[0], 64);
    p = texture_pixels(t->low_detail_textures[1], &w);
    // The second texture still shows the old grey of 128 although the shading is already 64,
    // because one call rebuilds one block.
    EXPECT_EQ(texel(p, w, 50, 100)[0], 128) << "block (0, 1) waits for its frame";
    // Cells 0..448 touch coarse columns and rows 0..3: all of them.
    EXPECT_EQ(t->coarse_tile_dirty[0], 0xff);
    EXPECT_EQ(t->coarse_tile_dirty[1], 0xff);
    // Ring 0 lies wholly in block (1, 1) (cells 460..476); ring 5's first slot in block (0, 0).
    for (int s = 0; s < CLIPMAP_RING_TILES; s++)
        EXPECT_EQ(t->clipmap_dirty_stamp[0][s], 0);
    EXPECT_EQ(t->clipmap_dirty_stamp[5][0], 3);

    // Counted before the update, since the number of ring slots touching the block is not the
    // point, only that one fewer remains.
    int stale = stale_slots(t);
    ground_clipmap_update(t);
    EXPECT_EQ(t->coarse_tile_dirty[0] | t->coarse_tile_dirty[1], 0) << "coarse tiles at once";
    EXPECT_EQ(stale_slots(t), stale - 1) << "one clipmap tile a frame";
    // Three blocks are left, so three more calls empty the dirty bits. The last block is the one
    // under ring 0.
    for (int frame = 0; frame < 3; frame++)
        terrain_update(t);
    EXPECT_EQ(t->low_detail_dirty[0], 0);
    EXPECT_EQ(t->clipmap_dirty_stamp[0][5], 3) << "ring 0 over block (1, 1) now";
    ground_texture_skip = 1;
}
