// tests/terrain/terrain_lod_test.cpp
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <vector>
#include "terrain/terrain_lod.h"
#include "tests/terrain/terrain_fixture.h"

// Tests how terrain_error_pass works out the distance at which each node of the ground splits. A
// pass may run whole or in budgeted slices, returning 0 until it is complete, and both ways must
// end with identical distances. The tests start a new pass by raising change_counter and compare
// copies of node_split_dist_sq made by split_distances. The uneven, repeatable ground made here
// serves the slicing tests, while flat ground gives distances that can be worked out by hand.
static float rough(int i, int j)
{
    uint32_t h = (uint32_t)i * 73856093u ^ (uint32_t)j * 19349663u;
    h = h * 1103515245u + 12345u;
    return (float)((h >> 16) & 1023) / 64.0f + 0.05f * (float)i;
}

static std::vector<float> split_distances(const terrain *t)
{
    return std::vector<float>(t->node_split_dist_sq, t->node_split_dist_sq + terrain_node_count(t->level_count));
}

static int tile_node(const terrain *t, int a, int b)
{
    int n = t->level_count;
    // Levels lie coarse to fine, so the last 4^n entries are the tiles, row by row. With n = 7
    // they start at 21845 - 16384 = 5461, and tile (5, 9) is 5461 + 9 x 128 + 5 = 6618.
    return terrain_node_count(n) - (1 << (2 * n)) + b * (1 << n) + a;
}

TEST(terrain_lod, sliced_pass_gives_what_one_whole_pass_gives)
{
    terrain *t = fixture_terrain(7, 2.0f, rough);
    ASSERT_EQ(terrain_error_pass(t, INT_MAX), 1);
    std::vector<float> whole = split_distances(t);
    EXPECT_EQ(terrain_error_pass(t, TERRAIN_PASS_BUDGET), 1) << "nothing changed: done at once";

    // The heights stay the same; raising the counter alone makes the finished pass start over.
    t->change_counter++;
    int calls = 1;
    while (!terrain_error_pass(t, TERRAIN_PASS_BUDGET)) {
        calls++;
        ASSERT_LT(calls, 100000);
    }
    // Guards the test itself: a budget that covered the field in a few calls would not exercise
    // the slicing.
    EXPECT_GT(calls, 50);
    EXPECT_EQ(split_distances(t), whole);
    EXPECT_EQ(terrain_error_pass(t, TERRAIN_PASS_BUDGET), 1);
}

TEST(terrain_lod, a_tiny_budget_still_makes_progress)
{
    terrain *t = fixture_terrain(7, 1.0f, rough);
    int calls = 1;
    while (!terrain_error_pass(t, 1) && calls < 10000000)
        calls++;
    EXPECT_LT(calls, 10000000);
    std::vector<float> sliced = split_distances(t);
    t->change_counter++;
    ASSERT_EQ(terrain_error_pass(t, INT_MAX), 1);
    EXPECT_EQ(split_distances(t), sliced);
}

TEST(terrain_lod, flat_ground_splits_by_size_and_restriction_only)
{
    terrain *t = fixture_terrain(7, 1.0f, [](int, int) { return 2.0f; });
    ASSERT_EQ(terrain_error_pass(t, INT_MAX), 1);
    // With no height error only the tile's half diagonal is left: a 2 ft tile gives 1.414 ft,
    // stored squared as 2.
    float r = 2.0f * 0.7071067811865476f;
    EXPECT_FLOAT_EQ(t->node_split_dist_sq[tile_node(t, 5, 9)], r * r);
    // Every node splits at least as far out as each of its children.
    for (int k = 0; k < 7; k++) {
        int first = terrain_node_count(k) - (1 << (2 * k)), child = terrain_node_count(k + 1) - (1 << (2 * k + 2));
        for (int b = 0; b < (1 << k); b++)
            for (int a = 0; a < (1 << k); a++)
                for (int c = 0; c < 4; c++) {
                    // Bit 0 of c picks the child along x, bit 1 the child along z.
                    int ca = 2 * a + (c & 1), cb = 2 * b + (c >> 1);
                    EXPECT_GE(t->node_split_dist_sq[first + b * (1 << k) + a],
                              t->node_split_dist_sq[child + cb * (2 << k) + ca]);
                }
    }
}

TEST(terrain_lod, an_edit_shows_only_when_its_pass_completes)
{
    terrain *t = fixture_terrain(7, 1.0f, [](int, int) { return 0.0f; });
    ASSERT_EQ(terrain_error_pass(t, INT_MAX), 1);
    std::vector<float> before = split_distances(t);
    // A bump at the centre of tile (10, 20).
    t->heights[41 * t->side + 21] = 1.0f;
    t->change_counter++;
    // One budgeted call must leave the pass unfinished, or the next check would not look at a
    // half-done state.
    ASSERT_EQ(terrain_error_pass(t, TERRAIN_PASS_BUDGET), 0);
    EXPECT_EQ(split_distances(t), before) << "the drawing keeps the complete distances";
    while (!terrain_error_pass(t, TERRAIN_PASS_BUDGET)) {
    }
    // The bump stands 1 ft off the flat tile, so 1 / detail is added to the half diagonal before
    // squaring. The neighbour (11, 20) stays flat and keeps 2.
    float s = 1.0f / t->detail + 2.0f * 0.7071067811865476f;
    EXPECT_FLOAT_EQ(t->node_split_dist_sq[tile_node(t, 10, 20)], s * s);
    EXPECT_FLOAT_EQ(t->node_split_dist_sq[tile_node(t, 11, 20)], 2.0f);
    EXPECT_GT(t->node_split_dist_sq[0], before[0]);
}
