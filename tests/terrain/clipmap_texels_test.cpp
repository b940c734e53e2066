// tests/terrain/clipmap_texels_test.cpp: the ring textures keep their texels, level by level.
// tests/terrain/data/clipmap_rings.png holds every slot's first level after the viewer moved
// over a field of patterned tiles, decals and uneven shading, as the renderer drew them before
// its draws were grouped; QV_CLIPMAP_RINGS_SAVE set makes it again from the build under test.
#include <cstdlib>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "gfx/gl_ext.h"
#include "gfx/png_file.h"
#include "terrain/clipmap.h"
#include "terrain/decal.h"
#include "terrain/low_detail.h"
#include "tests/terrain/ground_fixture.h"

static const int SLOT = 32;  // texels across a slot's first level

// A tile texture whose texels differ across it and from the other types' (level 0 and its
// chain filled alike), so that a texel taken from the wrong tile or place shows.
static unsigned int patterned_texture(int type)
{
    std::vector<unsigned char> p(image_chain_pixels(8, 8) * 4);
    for (size_t k = 0; k < p.size() / 4; k++) {
        int x = (int)(k % 8), y = (int)(k / 8 % 8);
        p[4 * k] = (unsigned char)(x * 30 + type * 50);
        p[4 * k + 1] = (unsigned char)(y * 30 + 10);
        p[4 * k + 2] = (unsigned char)(((x ^ y) * 25 + type * 70) & 255);
        p[4 * k + 3] = 255;
    }
    return (unsigned int)texture_upload(p.data(), 8, 8, 4, 0, 0);
}

static void add_decal(terrain *t, unsigned int texture, float x, float z, float angle, float size)
{
    if (!t->decals.data)
        decal_storage_create(t);
    decal d;
    decal_set(&d, texture, x, z, angle, size, 1.0f);
    growable_array_append(&t->decals, &d);
    decal_insert(t, t->decals.count - 1);
}

// 128 x 128 tiles of four types in short runs, two overlapping decals, shading that varies
// from vertex to vertex; every ring drawn.
static terrain *patterned_field(void)
{
    terrain *t = ground_field(7);
    for (int type = 0; type < 4; type++)
        t->tile_texture[type] = patterned_texture(type);
    t->tile_type_count = 4;
    int tiles = 1 << 7;
    for (int b = 0; b < tiles; b++)
        for (int a = 0; a < tiles; a++)
            t->tile_map[b * tiles + a] = (uint8_t)((a * 7 + b * 13 + (a * b) % 5) % 4);
    for (int z = 0; z < t->side; z++)
        for (int x = 0; x < t->side; x++)
            for (int c = 0; c < 3; c++)
                t->shading[(z * t->side + x) * 3 + c] = (uint8_t)(64 + (x * 3 + z * 5 + c * 17) % 128);
    low_detail_mark_dirty(t, 0, 0, t->side, t->side);
    low_detail_update(t, 0);
    add_decal(t, solid_texture(255, 255, 255, 160), 70.0f, 60.0f, 0.3f, 6.0f);
    add_decal(t, solid_texture(20, 200, 20, 120), 72.0f, 62.0f, 1.1f, 9.0f);
    return t;
}

// Every slot's first level, rings side by side, the 4 x 4 slots of a ring as in its window.
static std::vector<unsigned char> ring_atlas(terrain *t, int *width, int *height)
{
    *width = CLIPMAP_RINGS * 4 * SLOT;
    *height = 4 * SLOT;
    std::vector<unsigned char> atlas((size_t)*width * *height * 3);
    for (int g = 0; g < CLIPMAP_RINGS; g++)
        for (int s = 0; s < CLIPMAP_RING_TILES; s++) {
            int w;
            std::vector<unsigned char> p = texture_pixels(t->clipmap_tiles[g][s], &w);
            if (w != SLOT)
                return {};
            for (int y = 0; y < SLOT; y++)
                std::memcpy(&atlas[(((size_t)(s >> 2) * SLOT + y) * *width + (g * 4 + (s & 3)) * SLOT) * 3],
                            &p[(size_t)y * SLOT * 3], SLOT * 3);
        }
    return atlas;
}

TEST(clipmap_texels, the_rings_after_moves_keep_the_texels_they_had)
{
    NEED_GL_WINDOW();
    ground_texture_size = SLOT;
    ground_texture_skip = 0;
    terrain *t = patterned_field();
    ASSERT_EQ(t->clipmap_tile_size, SLOT);
    t->viewer_position[0] = 100.5f;
    t->viewer_position[2] = 90.25f;
    for (int k = 0; k < CLIPMAP_RINGS * CLIPMAP_RING_TILES; k++)
        ground_clipmap_update(t);
    // Along a bend, one update per step, so that slots of every ring enter the windows.
    for (int step = 0; step < 40; step++) {
        t->viewer_position[0] += step < 20 ? -3.3f : -1.2f;
        t->viewer_position[2] += step < 20 ? -2.1f : 3.7f;
        ground_clipmap_update(t);
    }
    for (int k = 0; k < CLIPMAP_RINGS * CLIPMAP_RING_TILES; k++)
        ground_clipmap_update(t);
    int w, h;
    std::vector<unsigned char> now = ring_atlas(t, &w, &h);
    ASSERT_FALSE(now.empty());
    const std::string stored = std::string(QV_TEST_SOURCE_DIR) + "/tests/terrain/data/clipmap_rings.png";
    if (getenv("QV_CLIPMAP_RINGS_SAVE")) {
        ASSERT_EQ(png_write_rgb(stored.c_str(), now.data(), w, h), 1);
        GTEST_SKIP() << "saved " << stored;
    }
    unsigned char *old = nullptr;
    int ow = 0, oh = 0, depth = 0;
    ASSERT_EQ(png_read(stored.c_str(), &old, &ow, &oh, &depth), 1);
    ASSERT_EQ(ow, w);
    ASSERT_EQ(oh, h);
    ASSERT_EQ(depth, 3);
    int differ = 0, first = -1;
    for (int i = 0; i < w * h; i++) {
        int j = (h - 1 - i / w) * w + i % w;  // the file's rows run top first
        if (std::memcmp(&now[(size_t)i * 3], &old[(size_t)j * 3], 3)) {
            differ++;
            first = first < 0 ? i : first;
        }
    }
    free(old);
    EXPECT_EQ(differ, 0) << "first at x " << first % w << " y " << first / w << " (ring " << first % w / (4 * SLOT)
                         << ")";
}
