// tests/terrain/clipmap_test.cpp
#include <algorithm>
#include <vector>
#include <gtest/gtest.h>
#include "terrain/clipmap.h"
#include "terrain/decal.h"
#include "terrain/low_detail.h"
#include "terrain/terrain_lod.h"
#include "tests/terrain/ground_fixture.h"

// Renders ground tiles into GL textures, reads them back and compares single texels with the
// colours that tile, shading and decal should mix to. Some tests call ground_tile_render with a
// chosen texture and rectangle; others let ground_clipmap_update pick the slots and then watch the
// ready flags, dirty stamps and dirty bits in the terrain. A field comes from ground_field, and
// tiles, decals and viewer are set before the rendering that should show them. The texture skip,
// texture size and decal workaround are globals that outlive a field, so tests that change them
// put a value back at their end.
static ::testing::AssertionResult near_colour(const std::vector<int> &got, int r, int g, int b)
{
    // The allowance of 4 a channel absorbs the rounding of the blends: a red of 200 under shading
    // 128 gives 200 x 2 x 128 / 255 = 200.8, stored as 200 or 201.
    if (std::abs(got[0] - r) <= 4 && std::abs(got[1] - g) <= 4 && std::abs(got[2] - b) <= 4)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got[0] << " " << got[1] << " " << got[2] << ", want " << r
                                         << " " << g << " " << b;
}

// Appends the decal before inserting it, because decal_insert takes an index into t->decals and
// reads the decal from there.
static void add_decal(terrain *t, unsigned int texture, float x, float z, float angle, float size, float factor)
{
    // ground_field leaves the decal array empty, so the first decal of a field finds no data and
    // creates the storage; later ones must not create it again.
    if (!t->decals.data)
        decal_storage_create(t);
    decal d;
    decal_set(&d, texture, x, z, angle, size, factor);
    growable_array_append(&t->decals, &d);
    decal_insert(t, t->decals.count - 1);
}

// Adds up the flags themselves, so it counts slots only as long as a ready slot is marked with
// exactly 1.
static int ready_count(const terrain *t, int g)
{
    int c = 0;
    for (int s = 0; s < CLIPMAP_RING_TILES; s++)
        c += t->clipmap_ready[g][s];
    return c;
}

// Each update renders one slot; enough of them fill every ring from the skip up.
static void fill_rings(terrain *t)
{
    // Rings times slots is enough for every skip: skipped rings need no updates, and the surplus
    // ones find nothing left to fill.
    for (int k = 0; k < CLIPMAP_RINGS * CLIPMAP_RING_TILES; k++)
        ground_clipmap_update(t);
}

// Follows one texture through three renders: the first fixes the mixed colours, the second shows
// that changed shading alone has no effect, and the third shows it once the low-detail texture has
// been rebuilt.
TEST(clipmap, a_tile_is_its_tiles_then_its_decals_times_twice_the_shading)
{
    NEED_GL_WINDOW();
    terrain *t = ground_field(7);
    int tiles = 1 << 7;
    for (int b = 0; b < tiles; b++)
        t->tile_map[b * tiles + 1] = 1;  // column 1 blue
    // Size 1 round (1, 3) covers x 0.5 to 1.5 and z 2.5 to 3.5, which is pixels 16 to 48 by 80 to
    // 112. Texel (32, 96) is its middle, and (8, 96) lies to its left.
    add_decal(t, solid_texture(255, 255, 255), 1.0f, 3.0f, 0.0f, 1.0f, 1.0f);
    unsigned int tex = t->clipmap_tiles[1][0];
    // Zeroed right before the render, so that the count belongs to this one tile.
    t->decal_draw_count = 0;
    ground_tile_render(t, tex, 0, 0, 2);  // tiles (0..1, 0..1): cells 0..4, 32 pixels a cell
    int w;
    std::vector<unsigned char> p = texture_pixels(tex, &w);
    ASSERT_EQ(w, t->clipmap_tile_size);
    EXPECT_TRUE(near_colour(texel(p, w, 16, 16), 201, 0, 0)) << "red tile, shading 128 x 2";
    EXPECT_TRUE(near_colour(texel(p, w, 100, 16), 0, 0, 201)) << "blue tile";
    EXPECT_TRUE(near_colour(texel(p, w, 32, 96), 255, 255, 255)) << "the decal in tile (0, 1)";
    EXPECT_TRUE(near_colour(texel(p, w, 8, 96), 201, 0, 0)) << "beside the decal";
    // The rectangle holds 2 x 2 tiles and one decal, so 5 is expected.
    EXPECT_EQ(t->decal_draw_count, 4 + 1);

    // Darker shading reaches the tile only through the low-detail texture.
    std::memset(t->shading, 64, (size_t)t->side * t->side * 3);
    ground_tile_render(t, tex, 0, 0, 2);
    p = texture_pixels(tex, &w);
    EXPECT_TRUE(near_colour(texel(p, w, 16, 16), 201, 0, 0)) << "not rebuilt yet";
    // The order matters: the mark tells low_detail_update which block to rebuild, and the tile
    // must be rendered after that to pick up the new shading.
    low_detail_mark_dirty(t, 0, 0, 4, 4);
    low_detail_update(t, 0);
    ground_tile_render(t, tex, 0, 0, 2);
    p = texture_pixels(tex, &w);
    // Half the shading halves the colours: 200 x 2 x 64 / 255 is about 100, and the white decal
    // comes to 128, because the shading is applied over the decals too.
    EXPECT_TRUE(near_colour(texel(p, w, 16, 16), 100, 0, 0));
    EXPECT_TRUE(near_colour(texel(p, w, 32, 96), 128, 128, 128));
}

// The second block column holds only the 64 cells left after the first 448, so its texture
// coordinates need another scale. Two texels on either side of the brightness step at vertex 481
// show whether the right one was used.
TEST(clipmap, the_last_low_detail_column_has_its_own_texture_scale)
{
    NEED_GL_WINDOW();
    terrain *t = ground_field(8);  // 512 cells: blocks 0..447 and 448..511
    ASSERT_EQ(t->low_detail_count, 2);
    EXPECT_FLOAT_EQ(t->low_detail_texcoord_scale, 1.0f / 128.0f);
    // Brighter shading only right of vertex 480, so a wrong scale reads the wrong vertices.
    for (int z = 0; z < t->side; z++)
        for (int x = 481; x < t->side; x++)
            std::memset(&t->shading[(z * t->side + x) * 3], 255, 3);
    low_detail_mark_dirty(t, 0, 0, 512, 512);
    low_detail_update(t, 0);
    unsigned int tex = t->clipmap_tiles[5][0];
    // Tile 224 starts at cell 448, and 32 tiles are 64 cells, so the texture lies wholly over the
    // narrow last column.
    ground_tile_render(t, tex, 224, 0, 32);  // cells 448..511, 2 pixels a cell
    int w;
    std::vector<unsigned char> p = texture_pixels(tex, &w);
    EXPECT_TRUE(near_colour(texel(p, w, 20, 20), 201, 0, 0)) << "cells 458: shading 128";
    // Full shading doubles the red to 400, which clamps to 255. A lookup that landed left of the
    // step would give 201 instead.
    EXPECT_TRUE(near_colour(texel(p, w, 100, 20), 255, 0, 0)) << "cell 498: shading 255";
}

TEST(clipmap, rings_fill_outermost_first_and_follow_the_viewer)
{
    NEED_GL_WINDOW();
    // With no ring skipped, ring 0 takes part; it is the ring that the small move further down
    // shifts.
    ground_texture_skip = 0;
    terrain *t = ground_field(8);
    t->viewer_position[0] = 126.5f;  // cell 126: one more ring-0 tile moves ring 0 only
    t->viewer_position[2] = 201.0f;
    ground_clipmap_update(t);
    EXPECT_EQ(t->coarse_tile_dirty[0] & 0xf, 0) << "every coarse tile rendered at once";
    EXPECT_EQ(ready_count(t, 5), 1);
    EXPECT_EQ(ready_count(t, 4), 0);
    // Starts at 1 because one update has already run: 16 in all fill ring 5 before ring 4 gets its
    // first slot.
    for (int k = 1; k < 16; k++)
        ground_clipmap_update(t);
    EXPECT_EQ(ready_count(t, 5), 16);
    EXPECT_EQ(ready_count(t, 4), 0);
    fill_rings(t);
    for (int g = 0; g < CLIPMAP_RINGS; g++)
        EXPECT_EQ(ready_count(t, g), 16) << "ring " << g;

    // One ring-0 tile (2 cells) along x: ring 0 keeps 12 slots, the other rings stay.
    unsigned int before[16];
    // The texture names are copied before the move, since the update rearranges them within the
    // ring.
    std::memcpy(before, t->clipmap_tiles[0], sizeof before);
    t->viewer_position[0] += 2.0f;
    ground_clipmap_update(t);
    // A move by one tile drops one column of four slots: 16 - 4 = 12 stay ready, and the same
    // update renders one of the new four.
    EXPECT_EQ(ready_count(t, 0), 13) << "12 kept, one rendered";
    EXPECT_EQ(t->clipmap_tiles[0][0], before[1]) << "textures move with their place";
    // Slot 3 ends the first row. It takes over the texture of the column that left the window, so
    // a move creates no new textures.
    EXPECT_EQ(t->clipmap_tiles[0][3], before[0]) << "and are reused";
    for (int g = 1; g < CLIPMAP_RINGS; g++)
        EXPECT_EQ(ready_count(t, g), 16);
    for (int k = 0; k < 3; k++)
        ground_clipmap_update(t);
    EXPECT_EQ(ready_count(t, 0), 16);

    // A changed ground re-renders its slot, oldest change first.
    t->frame_stamp = 7;
    // A stamp of 0 means up to date. Of the two others the smaller is older, so slot 1 of ring 3
    // must be served before slot 5 of ring 2.
    t->clipmap_dirty_stamp[2][5] = 9;
    t->clipmap_dirty_stamp[3][1] = 8;
    ground_clipmap_update(t);
    EXPECT_EQ(t->clipmap_dirty_stamp[3][1], 0);
    EXPECT_EQ(t->clipmap_dirty_stamp[2][5], 9);
    ground_clipmap_update(t);
    EXPECT_EQ(t->clipmap_dirty_stamp[2][5], 0);

    // After a full update every ring starts again, outermost first.
    terrain_update_full(t);
    // With the viewer's cell forgotten, the next update cannot keep slots by shifting the windows,
    // so the ready flags start from zero.
    EXPECT_EQ(t->viewer_cell_x, VIEWER_CELL_NONE);
    ground_clipmap_update(t);
    EXPECT_EQ(ready_count(t, 5), 1);
    for (int g = 0; g < 5; g++)
        EXPECT_EQ(ready_count(t, g), 0);
    ground_texture_skip = 1;
}

// Reads the dirty bitmap, eight tiles a byte with the lowest bit first, numbered row by row along
// x. Tile 10 of a 4 x 4 grid, for example, is row 2, column 2, kept in byte 1, bit 2.
static std::vector<int> dirty_coarse_tiles(const terrain *t)
{
    std::vector<int> dirty;
    int m = terrain_coarse_count(t->level_count);
    for (int k = 0; k < m * m; k++)
        if (t->coarse_tile_dirty[k >> 3] & (1 << (k & 7)))
            dirty.push_back(k);
    return dirty;
}

TEST(clipmap, a_coarse_budget_renders_the_tiles_nearest_the_viewer_first)
{
    NEED_GL_WINDOW();
    terrain *t = ground_field(8);  // 4 x 4 coarse tiles of 128 cells
    t->viewer_position[0] = 300.0f;  // in coarse tile (2, 0)
    t->viewer_position[2] = 40.0f;
    // Gets the first rendering out of the way, so that the dirty bits counted below come from the
    // mark alone.
    ground_clipmap_update(t);
    ground_textures_mark_cells(t, 0, 0, 512, 512);
    ASSERT_EQ(dirty_coarse_tiles(t).size(), 16u);
    ground_clipmap_update_within(t, 1);
    std::vector<int> left = dirty_coarse_tiles(t);
    EXPECT_EQ(left.size(), 15u);
    EXPECT_EQ(std::count(left.begin(), left.end(), 2), 0) << "the tile under the viewer first";
    ground_clipmap_update_within(t, 1);
    left = dirty_coarse_tiles(t);
    // From x = 300 tile 1 ends at 256, 44 cells away. Tile 3 starts at 384, 84 away, and the next
    // row at z = 128 is 88 away.
    EXPECT_EQ(std::count(left.begin(), left.end(), 1), 0) << "then the nearest one, 44 cells off";
    ground_clipmap_update_within(t, 3);
    // Two tiles are done already, so a budget of 3 leaves 16 - 2 - 3 = 11.
    EXPECT_EQ(dirty_coarse_tiles(t).size(), 11u);
    ground_clipmap_update(t);
    EXPECT_TRUE(dirty_coarse_tiles(t).empty()) << "no budget: every one at once";
}

TEST(clipmap, skipped_rings_are_never_rendered_and_the_drawing_uses_the_next)
{
    NEED_GL_WINDOW();
    ground_texture_skip = 2;
    terrain *t = ground_field(8);
    t->viewer_position[0] = t->viewer_position[2] = 64.0f;
    fill_rings(t);
    EXPECT_EQ(ready_count(t, 0), 0);
    EXPECT_EQ(ready_count(t, 1), 0);
    for (int g = 2; g < CLIPMAP_RINGS; g++)
        EXPECT_EQ(ready_count(t, g), 16);
    // The tile under the viewer: ring 2; a far tile: the coarse tiles.
    EXPECT_EQ(clipmap_node_ring(t, 8, 32, 32), 2);
    EXPECT_EQ(clipmap_node_ring(t, 8, 255, 255), COARSE_RING);
    // Lowering the skip allows ring 1 again, but none of its slots has been rendered. The choice
    // must therefore look at the ready flags as well as the skip.
    ground_texture_skip = 1;
    EXPECT_EQ(clipmap_node_ring(t, 8, 32, 32), 2) << "ring 1 is not ready";
}

// With the workaround on, the expected count doubles until a piece is at most 256: 600 needs 4
// (150 each), 512 needs 2, while 513 would leave 256.5 with two and so needs 4.
TEST(clipmap, large_decals_are_cut_into_pieces_with_the_workaround)
{
    NEED_GL_WINDOW();
    static const struct {
        float size;
        int on, pieces;
    } cases[] = {{600, 1, 4}, {600, 0, 1}, {256, 1, 1}, {512, 1, 2}, {513, 1, 4}, {2000, 1, 8}};
    for (const auto &c : cases) {
        ground_clipmap_set_workaround(c.on);
        EXPECT_EQ(ground_decal_pieces(c.size), c.pieces) << c.size << " " << c.on;
    }
    // The pieces draw the same picture as the whole quad.
    terrain *t = ground_field(8);
    unsigned int white = solid_texture(255, 255, 255, 160);
    add_decal(t, white, 256.0f, 256.0f, 0.5f, 600.0f, 0.5f);
    std::vector<unsigned char> whole, cut;
    int w;
    ground_clipmap_set_workaround(0);
    ground_tile_render(t, t->clipmap_tiles[5][0], 112, 112, 32);
    // Both renders go into the same texture, so the first picture must be read back before the
    // second overwrites it.
    whole = texture_pixels(t->clipmap_tiles[5][0], &w);
    ground_clipmap_set_workaround(1);
    ground_tile_render(t, t->clipmap_tiles[5][0], 112, 112, 32);
    cut = texture_pixels(t->clipmap_tiles[5][0], &w);
    int differ = 0;
    for (size_t k = 0; k < whole.size(); k++)
        differ += std::abs((int)whole[k] - (int)cut[k]) > 2;
    // Compares channel by channel. Fewer than one value in a hundred may be off by more than 2,
    // which leaves room for rounding along the seams.
    EXPECT_LT(differ, (int)whole.size() / 100);
    // Pixel 64 is cell 224 + 32 = 256, the decal's centre. White at alpha 160 gives 160 in each
    // channel, and the red beneath adds 200 x 95 / 255, about 75, to the first.
    EXPECT_TRUE(near_colour(texel(cut, w, 64, 64), 235, 160, 160)) << "the decal over red";
    ground_clipmap_set_workaround(-1);
}

TEST(clipmap, an_incomplete_frame_buffer_is_reported_and_the_tile_kept)
{
    NEED_GL_WINDOW();
    terrain *t = ground_field(7);
    if (!t->framebuffer)
        GTEST_SKIP() << "no frame buffer objects";
    // Texture name 0 attaches nothing, which makes the frame buffer incomplete and sends the
    // render down its error path.
    ground_tile_render(t, 0, 0, 0, 1);
    EXPECT_TRUE(console_has("Framebuffer error"));
    // Starts as false, so the check passes only if GL reports depth writes as on after the failed
    // render.
    GLboolean depth_writes = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
    EXPECT_EQ(depth_writes, GL_TRUE);
}

TEST(clipmap, without_frame_buffers_the_tile_is_copied_from_the_back_buffer)
{
    NEED_GL_WINDOW();
    // The window's frame-buffer support comes back for the next test, however this one ends.
    struct fbo_kept {
        int had = gl_has_framebuffer_object;
        // A destructor does the restoring because a failed ASSERT returns from the test at once
        // and would skip a plain assignment at the end.
        ~fbo_kept() { gl_has_framebuffer_object = had; }
    } keep;
    // Must come before ground_field, which prepares the ground textures and there decides whether
    // to create a frame buffer.
    gl_has_framebuffer_object = 0;
    ground_texture_size = 64;  // the test window's size
    terrain *t = ground_field(7);
    ASSERT_EQ(t->framebuffer, 0u);
    ASSERT_EQ(t->clipmap_tile_size, 64);
    int tiles = 1 << 7;
    for (int b = 0; b < tiles; b++)
        t->tile_map[b * tiles + 1] = 1;
    // Drawing and reading must name the same buffer, or the copy would take pixels that the tile
    // was not drawn into.
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    unsigned int tex = t->clipmap_tiles[1][0];
    ground_tile_render(t, tex, 0, 0, 2);
    int w;
    std::vector<unsigned char> p = texture_pixels(tex, &w);
    ASSERT_EQ(w, 64);
    // Four cells over 64 pixels are 16 pixels a cell: pixel 8 is in the red tile, and pixel 50, at
    // cell 3.1, in the blue one.
    EXPECT_TRUE(near_colour(texel(p, w, 8, 8), 201, 0, 0));
    EXPECT_TRUE(near_colour(texel(p, w, 50, 8), 0, 0, 201));
    ground_texture_size = 128;
}
