// tests/editor/editor_gradient_test.cpp: profile evaluation, the gradient operations and the
// Gradient Placement and Gradient Edit drags.
#include <cmath>
#include <gtest/gtest.h>
#include "editor/editor_gradient.h"
#include "tests/editor/editor_logic_fixture.h"

// Appends a gradient from (0, 0) to (100, 0) and fills its two arrays directly, so a test can set
// up profiles that the editing functions would not build. The evaluators take no gradient argument
// and work on the selected one, which is the gradient appended last.
static gradient *with_profile(std::initializer_list<gradient_point> points, std::initializer_list<int> types)
{
    gradient *g = gradient_append(0, 0, 100, 0);
    for (const gradient_point &p : points)
        growable_array_append(&g->points, &p);
    for (int t : types) {
        // Segment types are stored as single bytes, so the int is narrowed before its address is
        // handed over.
        uint8_t b = (uint8_t)t;
        growable_array_append(&g->segment_types, &b);
    }
    return g;
}

// Runs each test inside its own editor session on a fresh field, whose centre is (512, 512).
struct gradient_session : testing::Test {
    terrain *t;
    void SetUp() override
    {
        t = editor_fixture(5, 16.0f);  // a 1024 ft field
        editor_begin(nullptr, t);
    }
    void TearDown() override { editor_end(); }
};

TEST_F(gradient_session, slopes_follow_the_neighbouring_lines)
{
    // Type 0 is a line and 1 a curve. At the middle point the left line has slope 5 / 10 = 0.5 and
    // the right one 0. A line before the point decides, otherwise a line after it; between two
    // curves the result is (0.5 + 0) / 2 = 0.25.
    struct { int before, after; float slope; } cases[] = {
        {0, 0, 0.5f}, {1, 0, 0.0f}, {0, 1, 0.5f}, {1, 1, 0.25f},
    };
    for (auto &c : cases) {
        with_profile({{0, 0}, {10, 5}, {20, 5}}, {c.before, c.after, 0});
        EXPECT_FLOAT_EQ(gradient_slope_at(1), c.slope) << c.before << c.after;
    }
    // A Curve between two Lines starts and ends with their slopes.
    with_profile({{0, 0}, {10, 10}, {20, 10}, {30, 0}}, {0, 1, 0, 0});
    // One-sided differences taken just inside the curve. The line before it rises 10 over 10,
    // slope 1, and the line after it falls 10 over 10, slope -1.
    float e = 1e-3f;
    EXPECT_NEAR((gradient_profile_at(10 + e) - gradient_profile_at(10)) / e, 1.0f, 1e-2f);
    EXPECT_NEAR((gradient_profile_at(20) - gradient_profile_at(20 - e)) / e, -1.0f, 1e-2f);
    // Beyond either end the height of the nearest end point holds, where extending the lines would
    // give -5 and -10.
    EXPECT_FLOAT_EQ(gradient_profile_at(-5), 0.0f);
    EXPECT_FLOAT_EQ(gradient_profile_at(40), 0.0f);
    EXPECT_FLOAT_EQ(gradient_profile_at(5), 5.0f);
}

TEST_F(gradient_session, degenerate_gradients_are_flat_and_never_nan)
{
    // A gradient of no length, one-point and empty profiles, and points at one distance.
    gradient *g = gradient_append(300, 300, 300, 300);
    // The reset gives two points even when the length is zero, so both the direction and the span
    // between the points would be divisions by zero.
    gradient_reset_profile();
    g = gradient_selected();
    EXPECT_EQ(g->points.count, 2);
    for (float x : {0.0f, 300.0f, 310.0f})
        for (float z : {290.0f, 300.0f}) {
            EXPECT_TRUE(std::isfinite(gradient_linear_at(x, z)));
            EXPECT_TRUE(std::isfinite(gradient_radial_at(x, z)));
        }
    EXPECT_FLOAT_EQ(gradient_slope_at(0), 0.0f);
    with_profile({{4, 7}}, {1});
    EXPECT_FLOAT_EQ(gradient_slope_at(0), 0.0f);
    EXPECT_FLOAT_EQ(gradient_segment_value(0, 0.5f), 7.0f);
    EXPECT_FLOAT_EQ(gradient_profile_at(100), 7.0f);
    // Three heights at one distance leave no defined slope, so only finiteness is checked: before,
    // on and after that distance.
    with_profile({{5, 1}, {5, 9}, {5, 3}}, {1, 1, 1});
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(std::isfinite(gradient_slope_at(i))) << i;
    for (float x : {0.0f, 5.0f, 6.0f})
        EXPECT_TRUE(std::isfinite(gradient_profile_at(x))) << x;
    with_profile({}, {});
    EXPECT_FLOAT_EQ(gradient_linear_at(10, 10), 0.0f);
    EXPECT_FLOAT_EQ(gradient_slope_at(0), 0.0f);
}

TEST_F(gradient_session, new_copy_and_measuring_directions)
{
    gradient_copy();
    EXPECT_STREQ(editor_status, "No gradient selected");
    // A new gradient starts at the field's centre and runs 64 ft along x, a sixteenth of the
    // field.
    gradient_new();
    gradient *g = gradient_selected();
    EXPECT_FLOAT_EQ(g->start_x, 512);
    EXPECT_FLOAT_EQ(g->end_x, 576);
    EXPECT_FLOAT_EQ(g->end_z, 512);
    ASSERT_EQ(g->points.count, 2);
    EXPECT_FLOAT_EQ(((gradient_point *)growable_array_at(&g->points, 1))->distance, 64);
    ((gradient_point *)growable_array_at(&g->points, 1))->height = 32;
    gradient_copy();
    EXPECT_EQ(editor_selected_gradient, 1);
    // The copy is now selected while g still refers to the original, so it is fetched again.
    g = gradient_selected();
    EXPECT_FLOAT_EQ(g->start_z, 502);  // 10 ft to the side of (64, 0): (0, -64) / 64 x 10
    EXPECT_FLOAT_EQ(((gradient_point *)growable_array_at(&g->points, 1))->height, 32);
    // Linear: the same across the line, h0 behind the start.
    EXPECT_FLOAT_EQ(gradient_linear_at(544, 400), 16);
    EXPECT_FLOAT_EQ(gradient_linear_at(400, 502), 0);
    // Radial: around the start in front, the distance from the line behind it.
    EXPECT_FLOAT_EQ(gradient_radial_at(512, 502 + 32), 16);
    // 12 ft behind the start, the distance to the line z = 502 is 32, giving 32 x 32 / 64 = 16.
    // Measured from the start point it would be about 34.2, giving 17.1.
    EXPECT_FLOAT_EQ(gradient_radial_at(500, 502 + 32), 16);
    EXPECT_FLOAT_EQ(gradient_radial_at(400, 502 + 32), 16);
}

TEST_F(gradient_session, set_from_terrain_keeps_only_the_bends)
{
    gradient_append(100, 100, 300, 100);
    gradient_set_from_terrain();  // flat saved ground at 10 ft
    gradient *g = gradient_selected();
    ASSERT_EQ(g->points.count, 2);
    EXPECT_FLOAT_EQ(((gradient_point *)growable_array_at(&g->points, 1))->distance, 200);
    EXPECT_FLOAT_EQ(((gradient_point *)growable_array_at(&g->points, 1))->height, 10);
    EXPECT_EQ(*(uint8_t *)growable_array_at(&g->segment_types, 0), GRADIENT_SEGMENT_LINE);
    // With no length there is one place to sample, hence a single point.
    gradient_append(200, 200, 200, 200);
    gradient_set_from_terrain();
    g = gradient_selected();
    ASSERT_EQ(g->points.count, 1);
    EXPECT_FLOAT_EQ(((gradient_point *)growable_array_at(&g->points, 0))->height, 10);
    EXPECT_TRUE(std::isfinite(gradient_linear_at(250, 250)));
    // A gradient read from a damaged file, longer than any field: a bounded profile.
    gradient_append(0, 0, 1e30f, 0);
    gradient_set_from_terrain();
    // The limit follows the terrain's side, not the gradient's length.
    EXPECT_LE(gradient_selected()->points.count, 4 * t->side + 1);
}

TEST_F(gradient_session, placement_drags_stretch_flat_gradients_and_turn_edited_ones)
{
    editor_zoom.value = 0;  // marker 10.24 ft, pick radius 5.12 ft
    gradient_new();
    gradient_placement_press(576, 512);
    EXPECT_EQ(editor_drag, 2);
    // The profile is still flat, so the length follows the cursor and the last point moves to 612
    // - 512 = 100.
    gradient_placement_drag(612, 512);
    gradient_placement_release();
    gradient *g = gradient_selected();
    EXPECT_FLOAT_EQ(((gradient_point *)growable_array_at(&g->points, 1))->distance, 100);
    ((gradient_point *)growable_array_at(&g->points, 1))->height = 5;
    gradient_placement_press(612, 512);
    gradient_placement_drag(512, 612);  // turns toward the cursor, keeping its length
    gradient_placement_release();
    EXPECT_NEAR(g->end_x, 512, 1e-4);
    EXPECT_NEAR(g->end_z, 612, 1e-4);
    gradient_placement_press(512, 512);
    EXPECT_EQ(editor_drag, 1);
    // The start moves by (-12, -12) and the end follows, from (512, 612) to (500, 600).
    gradient_placement_drag(500, 500);  // the whole gradient moves
    EXPECT_NEAR(g->end_x, 500, 1e-4);
    EXPECT_NEAR(g->end_z, 600, 1e-4);
}

TEST_F(gradient_session, edit_inserts_snaps_and_deletes_points)
{
    editor_zoom.value = 0;
    gradient_append(100, 500, 200, 500);
    gradient_reset_profile();  // (0, 0), (100, 0)
    gradient *g = gradient_selected();
    // Distance runs from the start, 150 - 100 = 50, and height is measured toward smaller z, 500 -
    // 490 = 10.
    gradient_edit_click(150, 490);  // inserts (50, 10)
    ASSERT_EQ(g->points.count, 3);
    EXPECT_EQ(editor_selected_point, 1);
    editor_granularity.value = 0.5;
    // 112.3 - 100 = 12.3 snaps to the nearest multiple of 0.5, which is 12.5.
    gradient_edit_drag(112.3f, 480);
    EXPECT_FLOAT_EQ(((gradient_point *)growable_array_at(&g->points, 1))->distance, 12.5f);
    EXPECT_FLOAT_EQ(((gradient_point *)growable_array_at(&g->points, 1))->height, 20);
    // Distance 150 lies beyond the last point at 100. Removing the point keeps the distances in
    // order and clears the selection.
    gradient_edit_drag(250, 480);  // past its right neighbour: gone
    EXPECT_EQ(g->points.count, 2);
    EXPECT_EQ(editor_selected_point, -1);
    gradient_edit_click(300, 500);  // outside the span: nothing
    EXPECT_EQ(g->points.count, 2);
    // The click is 2 ft from the last point, so it picks that point instead of inserting one. The
    // drag asks for distance 50, but the end stays at 100 so the profile still spans the gradient.
    gradient_edit_click(200, 498);  // the last point: takes only the height
    gradient_edit_drag(150, 470);
    EXPECT_FLOAT_EQ(((gradient_point *)growable_array_at(&g->points, 1))->distance, 100);
    EXPECT_FLOAT_EQ(((gradient_point *)growable_array_at(&g->points, 1))->height, 30);
}
