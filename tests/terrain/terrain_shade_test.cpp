// tests/terrain/terrain_shade_test.cpp
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include "terrain/terrain_shade.h"
#include "tests/terrain/terrain_fixture.h"
#include "terrain/lighting.h"

// Tests the colours stored per ground vertex: lit from sun, slope and shadow, and shifted by a
// tint that must outlive relighting. The field built here has an overhead sun and its shading
// filled with the plain lit colours, so any later difference from terrain_shade_vertex is tint,
// which is what tint_of measures. The tests change heights, shadows or stored bytes and then check
// what relighting leaves behind. The lighting values are global and shared, so they must be set
// before anything is shaded.
static terrain *lit_field(float slope)
{
    terrain *t = fixture_terrain(7, 1.0f, [slope](int i, int) { return slope * (float)i; });
    size_t vertices = (size_t)t->side * t->side;
    t->shading = (uint8_t *)malloc(vertices * 3);
    // Zero means full sun, so a test casts a shadow by raising single bytes.
    t->shadows = (uint8_t *)calloc(vertices, 1);
    // With the sun straight up, the sunlight on a vertex depends only on how far its normal leans
    // from the vertical.
    lighting.sun_vector[0] = lighting.sun_vector[2] = 0.0f;
    lighting.sun_vector[1] = 1.0f;
    for (int m = 0; m < 3; m++) {
        lighting.sun_colour[m] = 1.0f;
        lighting.ambient[m] = 0.5f;
    }
    // Has to come last, because the shading reads the heights, the shadows and the lighting set
    // above.
    for (int z = 0; z < t->side; z++)
        for (int x = 0; x < t->side; x++)
            terrain_shade_vertex(t, x, z, &t->shading[(z * t->side + x) * 3]);
    return t;
}

static int tint_of(const terrain *t, int x, int z, int channel)
{
    uint8_t lit[3];
    terrain_shade_vertex(t, x, z, lit);
    // Subtracts as int so that a darkening tint comes out negative instead of wrapping round. The
    // lit part is computed from the ground as it is now, not as it was when the colour was stored.
    return (int)t->shading[(z * t->side + x) * 3 + channel] - lit[channel];
}

TEST(terrain_shade, lit_colour_from_the_sun_the_slope_and_the_shadow)
{
    terrain *t = lit_field(0.0f);
    uint8_t c[3];
    terrain_shade_vertex(t, 40, 40, c);
    EXPECT_EQ(c[0], 191);  // (1 + 0.5) x 0.5 x 255
    t->shadows[40 * t->side + 40] = 255;
    terrain_shade_vertex(t, 40, 40, c);
    EXPECT_EQ(c[1], 63);  // ambient only
    // The indices become (0, 256), a vertex outside the shadow set above, so the full 191 returns.
    terrain_shade_vertex(t, -5, 1000, c);
    EXPECT_EQ(c[2], 191) << "indices clamped";

    t = lit_field(1.0f);  // 45 degrees: n . sun = 0.7071
    terrain_shade_vertex(t, 40, 40, c);
    // (0.7071 + 0.5) x 0.5 x 255 is 153.9, and the fraction is cut off.
    EXPECT_EQ(c[0], 153);
}

TEST(terrain_shade, relighting_keeps_a_baked_tint)
{
    terrain *t = lit_field(0.0f);
    uint8_t *v = &t->shading[(10 * t->side + 20) * 3];
    v[0] -= 20;
    v[1] += 10;
    const int keep[3] = {-20, 10, 0};
    for (int i = 0; i < t->side; i++)
        t->heights[10 * t->side + i] = 0.5f * (float)i;  // the ground under it changes
    // The slope changes the lit colour of this vertex, so a tint measured afterwards can only
    // match if the stored colour was recomputed from the new ground.
    terrain_tint_vertex(t, 20, 10, 1.0f, keep);
    EXPECT_EQ(tint_of(t, 20, 10, 0), -20);
    EXPECT_EQ(tint_of(t, 20, 10, 1), 10);
    EXPECT_EQ(tint_of(t, 20, 10, 2), 0);
}

TEST(terrain_shade, dirt_moves_the_ground_and_darkens_it)
{
    terrain *t = lit_field(0.0f);
    // A baked difference next to the dirt survives the relighting.
    t->shading[(10 * t->side + 13) * 3] -= 30;
    // The point is the middle of a cell, so vertex (10, 10) is one of the four nearest and gets a
    // good share.
    terrain_add_dirt(t, 10.5f, 10.5f, 1.0f);
    double sum = 0.0;
    // The field started at 0 everywhere, so the sum of the heights is exactly the dirt added.
    for (int k = 0; k < t->side * t->side; k++)
        sum += t->heights[k];
    EXPECT_NEAR(sum, 1.0, 1e-5) << "the weights sum to one";
    EXPECT_GT(t->heights[10 * t->side + 10], 0.1f);
    // Raising the ground must also raise the recorded maximum, which was 0 on the flat field.
    EXPECT_FLOAT_EQ(t->max_height, t->heights[10 * t->side + 10]);
    EXPECT_EQ(t->changed, 1);
    EXPECT_EQ(tint_of(t, 13, 10, 0), -30);
    EXPECT_LE(tint_of(t, 10, 10, 1), 0) << "towards the dirt tint";

    // At the field's corner only the vertices inside move; the rest is colour.
    t = lit_field(0.0f);
    terrain_add_dirt(t, 0.0f, 0.0f, -1.0f);
    sum = 0.0;
    for (int k = 0; k < t->side * t->side; k++)
        sum += t->heights[k];
    // Part of the weight falls on vertices that do not exist and is lost, not handed to the
    // others, so the sum stays short of -1.
    EXPECT_LT(sum, -0.1);
    EXPECT_GT(sum, -1.0);
    EXPECT_FLOAT_EQ(t->min_height, t->heights[0]);

    // Nothing at all for 0, NaN or far away.
    t = lit_field(0.0f);
    terrain_add_dirt(t, 20.0f, 20.0f, 0.0f);
    terrain_add_dirt(t, 20.0f, 20.0f, NAN);
    terrain_add_dirt(t, 1e30f, NAN, 1.0f);
    // The fixture starts changed at 0, so it shows that none of the three calls marked an edit.
    EXPECT_EQ(t->changed, 0);
}

// The relighting of a rectangle works a row at a time; every byte must be the one the vertex
// on its own gives: rough ground, cells of an odd size, an oblique sun, shadows, the field's
// edges, rows wider than one run, and with and without a shadow map.
TEST(terrain_shade, shade_rect_gives_every_vertex_its_own_lit_colour)
{
    // The corners may lie outside the field or come in reverse order, and both ends are included:
    // 100, 100 to 100, 100 is one vertex.
    struct { float cell; int x0, z0, x1, z1; bool shadows; } cases[] = {
        {1.7f, -3, -3, 600, 600, true}, {2.0f, 0, 0, 300, 1, true}, {0.37f, 255, 17, 257, 300, false},
        {3.0f, 100, 100, 100, 100, true}, {2.0f, 256, 256, 0, 0, false},
    };
    for (auto &c : cases) {
        // Level 8 gives 513 vertices per side, so a corner at 600 is cut to 512. Waves, small
        // steps and a ridge at column 200 make neighbouring normals differ.
        terrain *t = fixture_terrain(8, c.cell, [](int i, int j) {
            return 30.0f * std::sin((float)i * 0.071f) * std::cos((float)j * 0.053f) +
                   (float)((i * 7919 + j * 104729) % 97) * 0.031f + (i == 200 ? 40.0f : 0.0f);
        });
        size_t vertices = (size_t)t->side * t->side;
        t->shading = (uint8_t *)calloc(vertices * 3, 1);
        t->shadows = c.shadows ? (uint8_t *)malloc(vertices) : nullptr;
        // 37 is odd, so the pattern runs through all 256 shadow values. Without a map the pointer
        // is null and the loop must not run.
        for (size_t k = 0; c.shadows && k < vertices; k++)
            t->shadows[k] = (uint8_t)(k * 37 % 256);
        // The vector has length 1: 0.2304 + 0.64 + 0.1296.
        lighting.sun_vector[0] = 0.48f, lighting.sun_vector[1] = 0.8f, lighting.sun_vector[2] = -0.36f;
        for (int m = 0; m < 3; m++) {
            // Sun and ambient differ per channel, so a mixed-up channel would show.
            lighting.sun_colour[m] = 0.9f + 0.3f * (float)m;
            lighting.ambient[m] = 0.3f - 0.05f * (float)m;
        }
        terrain_shade_rect(t, c.x0, c.z0, c.x1, c.z1);
        int x0 = std::clamp(std::min(c.x0, c.x1), 0, t->side - 1), x1 = std::clamp(std::max(c.x0, c.x1), 0, t->side - 1);
        int z0 = std::clamp(std::min(c.z0, c.z1), 0, t->side - 1), z1 = std::clamp(std::max(c.z0, c.z1), 0, t->side - 1);
        for (int z = z0; z <= z1; z++)
            for (int x = x0; x <= x1; x++) {
                uint8_t want[3];
                terrain_shade_vertex(t, x, z, want);
                ASSERT_EQ(0, memcmp(want, &t->shading[((size_t)z * t->side + x) * 3], 3))
                    << "cell " << c.cell << " at " << x << "," << z;
            }
    }
}
