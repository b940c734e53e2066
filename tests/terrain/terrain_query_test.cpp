// tests/terrain/terrain_query_test.cpp
#include <gtest/gtest.h>
#include <cmath>
#include "terrain/terrain.h"
#include "tests/terrain/terrain_fixture.h"

// H(i, j) = i^2 + 3j on cells of 2 ft: curved along x, so each triangle shows.
static terrain *curved_field(void)
{
    return fixture_terrain(2, 2.0f, [](int i, int j) { return (float)(i * i + 3 * j); });
}

TEST(terrain_query, height_follows_the_chessboard_triangles_and_the_edges)
{
    terrain *t = curved_field();
    // Worked case: (3.5, 1.5) lies in cell (1, 0), a quarter cell short of vertex (2, 1) on both
    // axes. That vertex is 4 + 3 = 7 high and the ground falls 3 per cell each way, so 7 - 0.75 -
    // 0.75 = 5.5. Outside points take the nearest edge: x = 100 becomes column 8, and with row 2
    // that is 64 + 6 = 70. A NaN coordinate counts as 0.
    struct { float x, z, h; const char *what; } cases[] = {
        {2.0f, 4.0f, 7.0f, "vertex (1, 2)"},
        {1.0f, 1.0f, 2.0f, "even cell, on its diagonal"},
        {1.5f, 0.5f, 1.5f, "even cell, right angle at (1, 0)"},
        {0.5f, 1.5f, 2.5f, "even cell, right angle at (0, 1)"},
        {2.5f, 0.5f, 2.5f, "odd cell, right angle at (1, 0)"},
        {3.5f, 1.5f, 5.5f, "odd cell, right angle at (2, 1)"},
        {3.0f, 1.0f, 4.0f, "odd cell, on its diagonal"},
        {-10.0f, 4.0f, 6.0f, "west of the field"},
        {100.0f, 4.0f, 70.0f, "east of the field"},
        {2.0f, -5.0f, 1.0f, "north of the field"},
        {1e30f, 1e30f, 88.0f, "far beyond the far corner"},
        {-1e30f, -1e30f, 0.0f, "far beyond the near corner"},
        {NAN, 4.0f, 6.0f, "x not a number"},
    };
    for (auto &c : cases)
        EXPECT_NEAR(terrain_height_at(t, c.x, c.z), c.h, 1e-4f) << c.what;
}

TEST(terrain_query, both_triangles_agree_on_every_diagonal)
{
    terrain *t = curved_field();
    for (int j = 0; j < 8; j++)
        for (int i = 0; i < 8; i++)
            for (float s = 0.0f; s <= 1.0f; s += 0.125f) {
                // Cells alternate like a chessboard: where i + j is even the diagonal joins the
                // corners (0, 0) and (1, 1), where it is odd (1, 0) and (0, 1). So u equals s in
                // the first case and 1 - s in the second.
                float fu = ((i + j) & 1) ? 1.0f - s : s;
                float x = ((float)i + fu) * 2.0f, z = ((float)j + s) * 2.0f;
                // The steepest cell rises 15 over 2 ft, so a step of 0.001 ft on both axes changes
                // the height by less than 0.01, well inside the tolerance of 0.05.
                float e = 1e-3f;
                // Just either side of the diagonal, across it.
                float a = terrain_height_at(t, x + e, z - e), b = terrain_height_at(t, x - e, z + e);
                float on = terrain_height_at(t, x, z);
                EXPECT_NEAR(a, on, 0.05f) << i << "," << j << " s=" << s;
                EXPECT_NEAR(b, on, 0.05f) << i << "," << j << " s=" << s;
            }
}

TEST(terrain_query, normal_is_unnormalised_with_y_cell_squared)
{
    terrain *t = fixture_terrain(2, 2.0f, [](int, int) { return 5.0f; });
    float n[3];
    terrain_normal_at(t, 3.3f, 7.1f, n);
    EXPECT_FLOAT_EQ(n[0], 0.0f);
    // The normal is the cross product of two cell edges, each 2 ft long on the ground, so y is 2 x
    // 2 = 4 whatever the slope. Callers that need unit length must normalise it.
    EXPECT_FLOAT_EQ(n[1], 4.0f);
    EXPECT_FLOAT_EQ(n[2], 0.0f);

    t = curved_field();
    // Right angle at (0, 1): +1 per cell along x, +3 per cell along z.
    terrain_normal_at(t, 0.5f, 1.5f, n);
    // Each horizontal part is minus the rise per cell times the cell size: -1 x 2 along x and -3 x
    // 2 along z.
    EXPECT_FLOAT_EQ(n[0], -2.0f);
    EXPECT_FLOAT_EQ(n[1], 4.0f);
    EXPECT_FLOAT_EQ(n[2], -6.0f);
    // Right angle at (2, 1) of the odd cell (1, 0): from x = 1 to 2 the height rises by 3.
    terrain_normal_at(t, 3.5f, 1.5f, n);
    EXPECT_FLOAT_EQ(n[0], -6.0f);
    EXPECT_FLOAT_EQ(n[1], 4.0f);
    EXPECT_FLOAT_EQ(n[2], -6.0f);
}

TEST(terrain_query, orientation_codes_identity_upright_and_tilted)
{
    // A plane rising 0.5 ft per ft along x.
    fixture_terrain(3, 1.0f, [](int i, int) { return 0.5f * (float)i; });
    float m[9];
    // The last argument is a heading in radians that also selects the mode by its value: 3.25
    // gives the identity although the ground slopes, -7 turns about the vertical only, and 0 leans
    // with the ground.
    terrain_orientation_at(m, 4.0f, 4.0f, 3.25f);
    // Indices 0, 4 and 8 are the diagonal of the 3 x 3 matrix.
    for (int k = 0; k < 9; k++)
        EXPECT_FLOAT_EQ(m[k], k % 4 == 0 ? 1.0f : 0.0f) << k;

    terrain_orientation_at(m, 4.0f, 4.0f, -7.0f);
    EXPECT_NEAR(m[0], std::cos(-7.0f), 1e-6);  // x axis = heading direction
    EXPECT_NEAR(m[6], -std::sin(-7.0f), 1e-6);
    EXPECT_NEAR(m[3], 0.0f, 1e-6);
    EXPECT_NEAR(m[4], 1.0f, 1e-6);  // upright

    terrain_orientation_at(m, 4.2f, 4.3f, 0.0f);
    // The matrix is stored by rows and its columns are the axes, so the up axis is every third
    // element from m[1].
    float up[3] = {m[1], m[4], m[7]};
    // A slope of 0.5 along x has the normal (-0.5, 1, 0) of length 1.118, so up comes out near
    // (-0.447, 0.894, 0).
    float len = std::sqrt(0.25f + 1.0f);
    EXPECT_NEAR(up[0], -0.5f / len, 1e-5);
    EXPECT_NEAR(up[1], 1.0f / len, 1e-5);
    EXPECT_NEAR(up[2], 0.0f, 1e-5);
    // The columns are a right-handed orthonormal frame.
    for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) {
            // Dot product of columns a and b: 1 for a column with itself, 0 for two different
            // ones.
            float dot = m[a] * m[b] + m[3 + a] * m[3 + b] + m[6 + a] * m[6 + b];
            EXPECT_NEAR(dot, a == b ? 1.0f : 0.0f, 1e-5) << a << b;
        }
}

TEST(terrain_query, smoothed_height_weights_vertices_by_distance)
{
    terrain *t = curved_field();
    // The point is exactly vertex (2, 3). Its neighbours are a whole cell away and weigh 0, so its
    // own height of 13 is the result.
    EXPECT_FLOAT_EQ(terrain_height_smoothed(t, 4.0f, 6.0f, 0.0f), 4.0f + 9.0f);
    // Radius 0 between vertices: the corners within one cell, weighted (cell - d) / cell.
    float d0 = std::sqrt(0.5f), d1 = std::sqrt(1.5f * 1.5f + 0.25f);
    // w0 is 0.646 for the nearest corner and w1 is 0.209 for each of the two beside it. The
    // opposite corner is 2.12 ft off, more than a cell, and drops out. The heights 0, 1 and 3 then
    // average to about 0.786.
    float w0 = (2.0f - d0) / 2.0f, w1 = (2.0f - d1) / 2.0f;
    float expect = (w1 * 1.0f + w1 * 3.0f) / (w0 + 2.0f * w1);
    EXPECT_NEAR(terrain_height_smoothed(t, 0.5f, 0.5f, 0.0f), expect, 1e-5);
    // Plain interpolation gives 1.0 at this point, so the check shows that the smoothed height is
    // a different result and not the same value by another route.
    EXPECT_GT(std::fabs(expect - terrain_height_at(t, 0.5f, 0.5f)), 0.1f);
    // A wide radius over a flat field is the field's height; absurd input stays finite.
    t = fixture_terrain(2, 2.0f, [](int, int) { return 3.0f; });
    EXPECT_FLOAT_EQ(terrain_height_smoothed(t, 8.0f, 8.0f, 5.0f), 3.0f);
    EXPECT_FLOAT_EQ(terrain_height_smoothed(t, NAN, 1e30f, 1e30f), 3.0f);
}

TEST(terrain_query, tile_under_a_point_is_clamped_to_the_edge_tile)
{
    terrain *t = curved_field();  // 4 x 4 tiles of 4 ft
    // Each tile holds its own index, row x 4 + column, so a result tells which tile was read. (5,
    // 1e30) is column 1 of the last row, 3 x 4 + 1 = 13.
    for (int k = 0; k < 16; k++)
        t->tile_map[k] = (uint8_t)k;
    struct { float x, z; int tile; } cases[] = {
        {0.5f, 0.5f, 0}, {4.0f, 0.0f, 1}, {15.9f, 15.9f, 15}, {-3.0f, 5.0f, 4},
        {40.0f, 5.0f, 7}, {5.0f, 1e30f, 13}, {NAN, NAN, 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(terrain_tile_at(t, c.x, c.z), c.tile) << c.x << "," << c.z;
}

TEST(terrain_query, sizes_follow_the_level_count)
{
    // The count is the sum of 4^k over levels 0 to n, so n = 2 gives 1 + 4 + 16 = 21.
    EXPECT_EQ(terrain_node_count(0), 1);
    EXPECT_EQ(terrain_node_count(2), 21);
    EXPECT_EQ(terrain_node_count(10), 1398101);
    EXPECT_EQ(terrain_low_detail_count(10), 5);
    EXPECT_EQ(terrain_low_detail_count(7), 1);
    EXPECT_EQ(terrain_coarse_count(10), 16);
    EXPECT_EQ(terrain_coarse_count(7), 2);
}
