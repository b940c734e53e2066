// tests/editor/editor_terrain_tools_test.cpp: the brushes' exact heights, Snap, Smooth,
// Smudge, the gradient paints and tile painting with corner fitting.
#include <cmath>
#include <gtest/gtest.h>
#include "editor/editor_gradient.h"
#include "editor/editor_markers.h"
#include "editor/editor_terrain_tools.h"
#include "editor/editor_workers.h"
#include "tests/editor/editor_logic_fixture.h"
#include "tests/track/track_fixture.h"

// k = 0.25 ft a pixel: Radius 64 is a brush of 16 ft, Focus 0.5 an inner disc of 8 ft.
static const float K = 0.25f;

TEST(editor_brush, raise_follows_the_falloff_and_holding_does_not_keep_digging)
{
    terrain *t = editor_fixture();
    editor_begin(nullptr, t);
    struct { int i, j; float rise; } cases[] = {
        {8, 8, 8.0f},    // the centre
        {10, 8, 8.0f},   // inside the inner disc
        {11, 8, 4.0f},   // 75 % of the radius: 8 x (1 - 3/4 + 1/4)
        {12, 8, 0.0f},   // on the rim
        {15, 15, 0.0f},  // outside
    };
    for (int pass = 0; pass < 3; pass++) {
        editor_height_brush(t, EDITOR_MODE_RAISE, 32, 32, K);
        for (auto &c : cases)
            EXPECT_FLOAT_EQ(height_at_vertex(t, c.i, c.j), 10.0f + c.rise) << c.i << "," << c.j << " pass " << pass;
    }
    EXPECT_FLOAT_EQ(t->max_height, 18.0f);
    EXPECT_EQ(t->changed, 1);
    editor_submode.current = EDITOR_SUBMODE_RAISE_ONLY;
    editor_height_brush(t, EDITOR_MODE_LOWER, 32, 32, K);
    EXPECT_FLOAT_EQ(height_at_vertex(t, 8, 8), 18.0f);  // lowering toward below the saved height is refused
    editor_end();
}

TEST(editor_brush, smooth_is_the_mean_over_the_disc_with_edges_clamped)
{
    // A ramp along x with a bump: the carried row sums must match a plain sum.
    terrain *t = editor_fixture(3, 4.0f, [](int i, int j) { return (float)(i * 3 + (i == 7 && j == 9 ? 20 : 0)); });
    editor_begin(nullptr, t);
    editor_strength.value = 3;
    editor_focus.value = 1;  // full strength over the whole brush
    editor_radius.value = 128;  // 32 ft: every vertex
    std::vector<float> before = heights_of(t);
    editor_height_brush(t, EDITOR_MODE_SMOOTH, 32, 32, K);
    int side = t->side, r = 3;
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++) {
            float d = std::hypot((float)i * 4 - 32, (float)j * 4 - 32);
            if (d >= 32)
                continue;
            double sum = 0;
            int n = 0;
            for (int k = -r + 1; k < r; k++) {
                int q = (int)std::sqrt((double)(r * r - k * k));
                for (int c = i - q; c <= i + q; c++, n++)
                    sum += before[std::clamp(j + k, 0, side - 1) * side + std::clamp(c, 0, side - 1)];
            }
            float h0 = before[j * side + i], mean = (float)(sum / n);
            // Vertices only move when that grows their change, so a mean equal to h0 leaves them.
            EXPECT_NEAR(height_at_vertex(t, i, j), mean, 1e-4f) << i << "," << j << " from " << h0;
        }
    editor_end();
}

// The brush's rows are shared among workers: one worker or several give the same heights and
// the same shading, and the shading is what one relighting of the window gives.
TEST(editor_brush, a_brush_is_the_same_from_one_worker_as_from_several)
{
    struct { int mode; float strength; } cases[] = {{EDITOR_MODE_RAISE, 8}, {EDITOR_MODE_SMOOTH, 20}, {EDITOR_MODE_SMUDGE, 30}};
    for (auto &c : cases) {
        std::vector<float> heights[2];
        std::vector<uint8_t> shading[2];
        for (int run = 0; run < 2; run++) {
            editor_worker_count = run ? EDITOR_MAX_WORKERS : 1;
            terrain *t = editor_fixture(7, 2.0f, [](int i, int j) { return 20.0f + 6.0f * std::sin(i * 0.13f) * std::cos(j * 0.09f); });
            editor_begin(nullptr, t);
            editor_strength.value = c.strength;
            editor_radius.value = 128;
            editor_smudge_anchor[0] = 140;
            editor_smudge_anchor[1] = 120;
            editor_height_brush(t, c.mode, 128, 130, 1.5f);  // 192 ft: rows of several pieces
            heights[run] = heights_of(t);
            shading[run] = shading_of(t);
            terrain_shade_rect(t, 0, 0, t->side - 1, t->side - 1);
            EXPECT_EQ(shading_of(t), shading[run]) << "mode " << c.mode << " workers " << editor_worker_count;
            EXPECT_GT(t->max_height, 20.0f);
            editor_end();
        }
        EXPECT_EQ(heights[0], heights[1]) << "mode " << c.mode;
        EXPECT_EQ(shading[0], shading[1]) << "mode " << c.mode;
    }
    editor_worker_count = 0;
}

TEST(editor_brush, snap_flattens_the_block_to_its_coarse_triangles)
{
    terrain *t = editor_fixture(3, 4.0f, [](int i, int j) { return (float)((i * 7 + j * 13) % 5); });
    editor_begin(nullptr, t);
    std::vector<float> saved = heights_of(t);
    // Strength at most a cell: the four vertices of the cell go back to the saved heights.
    editor_height_brush(t, EDITOR_MODE_RAISE, 36, 36, K);
    EXPECT_FLOAT_EQ(height_at_vertex(t, 9, 9), saved[9 * t->side + 9] + 8);
    float raised = height_at_vertex(t, 13, 13);
    editor_strength.value = 4;
    editor_snap(t, 37, 37);
    EXPECT_FLOAT_EQ(height_at_vertex(t, 9, 9), saved[9 * t->side + 9]);
    // Strength 4 cells: the 4 x 4 block from vertex (8, 8) becomes two plane triangles.
    editor_strength.value = 16;
    editor_snap(t, 37, 37);
    auto h = [&](int i, int j) { return saved[j * t->side + i]; };
    // Block (8, 8)..(12, 12): 8/4 and 8/4 have the same parity: diagonal (8,8)-(12,12).
    for (int j = 8; j <= 12; j++)
        for (int i = 8; i <= 12; i++) {
            float u = (i - 8) / 4.0f, v = (j - 8) / 4.0f;
            float want = v <= u ? h(8, 8) + u * (h(12, 8) - h(8, 8)) + v * (h(12, 12) - h(12, 8))
                                : h(8, 8) + v * (h(8, 12) - h(8, 8)) + u * (h(12, 12) - h(8, 12));
            EXPECT_NEAR(height_at_vertex(t, i, j), want, 1e-5f) << i << "," << j;
        }
    EXPECT_FLOAT_EQ(height_at_vertex(t, 13, 13), raised);  // outside the block
    editor_end();
}

struct grid_extent {
    float i0 = INFINITY, j0 = INFINITY, i1 = -INFINITY, j1 = -INFINITY;
    void take(float i, float j)
    {
        i0 = std::min(i0, i), j0 = std::min(j0, j), i1 = std::max(i1, i), j1 = std::max(j1, j);
    }
};

// The lines the Snap marker draws at the world point w, in grid units, through the feedback
// buffer: a viewport of 1024 pixels shows the field and 64 ft beyond each side.
static grid_extent snap_outline(const terrain *t, float wx, float wz)
{
    const float VIEW = 1024.0f, MARGIN = 64.0f;
    float span = t->field_size + 2 * MARGIN;
    glViewport(0, 0, (int)VIEW, (int)VIEW);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-MARGIN, t->field_size + MARGIN, -MARGIN, t->field_size + MARGIN, -1000.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const GLfloat down[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};  // (x, y, z) to (x, z)
    glLoadMatrixf(down);
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer((GLsizei)buffer.size(), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    const float w[2] = {wx, wz};
    editor_markers_draw(w);
    int used = glRenderMode(GL_RENDER);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    grid_extent out;
    for (int k = 0; k < used;) {
        int token = (int)buffer[k++];
        EXPECT_TRUE(token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) << token;
        if (token != GL_LINE_TOKEN && token != GL_LINE_RESET_TOKEN)
            break;
        for (int v = 0; v < 2; v++, k += 2)
            out.take((buffer[k] / VIEW * span - MARGIN) / t->cell_size, (buffer[k + 1] / VIEW * span - MARGIN) / t->cell_size);
    }
    return out;
}

// The outline shows the vertices Snap sets, at every Strength: one cell, a few, the coarsest
// block the field has (8 cells here), and far beyond it, where the block stays the coarsest.
TEST(editor_brush, the_snap_outline_is_the_block_that_snap_sets)
{
    fixture_open_gl();
    terrain *t = editor_fixture(3, 4.0f, [](int i, int j) { return (float)((i * 7 + j * 13) % 5); });
    editor_begin(nullptr, t);
    editor_mode = EDITOR_MODE_SNAP;
    const double strengths[] = {1, 4, 16, 32, 33, 100, 1000, 1e6};
    const float points[][2] = {{37, 37}, {1, 62}, {63.9f, 0.5f}, {0, 0}};
    for (double strength : strengths)
        for (auto &p : points) {
            editor_strength.value = strength;
            editor_touch_rect(0, 0, t->side - 1, t->side - 1);  // the saved heights stay
            for (int k = 0; k < t->side * t->side; k++)
                t->heights[k] = 1000.0f;  // far from every saved height: a set vertex shows
            editor_snap(t, p[0], p[1]);
            grid_extent changed;
            for (int j = 0; j < t->side; j++)
                for (int i = 0; i < t->side; i++)
                    if (height_at_vertex(t, i, j) != 1000.0f)
                        changed.take((float)i, (float)j);
            grid_extent drawn = snap_outline(t, p[0], p[1]);
            std::string at = "Strength " + std::to_string(strength) + " at " + std::to_string(p[0]) + "," + std::to_string(p[1]);
            EXPECT_NEAR(drawn.i0, changed.i0, 0.01f) << at;
            EXPECT_NEAR(drawn.j0, changed.j0, 0.01f) << at;
            EXPECT_NEAR(drawn.i1, changed.i1, 0.01f) << at;
            EXPECT_NEAR(drawn.j1, changed.j1, 0.01f) << at;
        }
    editor_end();
}

TEST(editor_brush, smudge_drags_the_saved_ground_behind_the_cursor)
{
    // Ground rising along +x; smudging toward +x from the left pulls lower ground under it.
    terrain *t = editor_fixture(3, 4.0f, [](int i, int) { return (float)i; });
    editor_begin(nullptr, t);
    editor_strength.value = 2;  // samples at 0, 2, 4, 6 ft behind the vertex
    editor_smudge_anchor[0] = 20;
    editor_smudge_anchor[1] = 32;
    editor_height_brush(t, EDITOR_MODE_SMUDGE, 32, 32, K);
    EXPECT_FLOAT_EQ(editor_smudge_anchor[0], 31.0f);  // one foot behind the cursor
    // At the centre vertex (8 ft grid units) the mean of x = 32, 30, 28, 26 ft is 29 ft = 7.25.
    EXPECT_FLOAT_EQ(height_at_vertex(t, 8, 8), 7.25f);
    // Closer than a foot to the anchor nothing happens.
    std::vector<float> now = heights_of(t);
    editor_height_brush(t, EDITOR_MODE_SMUDGE, 31.5f, 32, K);
    EXPECT_EQ(heights_of(t), now);
    editor_end();
}

TEST(editor_brush, gradient_paint_approaches_the_profile_by_strength)
{
    terrain *t = editor_fixture(3, 4.0f, [](int, int) { return 0.0f; });
    editor_begin(nullptr, t);
    gradient_append(0, 32, 64, 32);  // along +x
    gradient_reset_profile();
    gradient *g = gradient_selected();
    ((gradient_point *)growable_array_at(&g->points, 1))->height = 64;  // rises 1 ft per ft
    editor_focus.value = 1;
    editor_strength.value = 0.25;
    for (int k = 1; k <= 4; k++) {
        editor_height_brush(t, EDITOR_MODE_GRADIENT_LINEAR_PAINT, 32, 32, K);
        EXPECT_FLOAT_EQ(height_at_vertex(t, 8, 8), 32.0f * 0.25f * k) << k;
    }
    editor_height_brush(t, EDITOR_MODE_GRADIENT_LINEAR_PAINT, 32, 32, K);
    EXPECT_FLOAT_EQ(height_at_vertex(t, 8, 8), 32.0f);
    // Raise Only leaves everything the gradient would lower.
    editor_end();
    t = editor_fixture(3, 4.0f, [](int, int) { return 40.0f; });
    editor_begin(nullptr, t);
    gradient_append(0, 32, 64, 32);
    gradient_reset_profile();
    ((gradient_point *)growable_array_at(&gradient_selected()->points, 1))->height = 64;
    editor_focus.value = 1;
    editor_strength.value = 1;
    editor_submode.current = EDITOR_SUBMODE_RAISE_ONLY;
    editor_height_brush(t, EDITOR_MODE_GRADIENT_LINEAR_PAINT, 32, 32, K);
    EXPECT_FLOAT_EQ(height_at_vertex(t, 7, 8), 40.0f);  // profile 28 there: below
    EXPECT_FLOAT_EQ(height_at_vertex(t, 11, 8), 44.0f);  // profile 44: above
    editor_end();
}

TEST(editor_brush, gradient_paint_without_a_gradient_goes_toward_zero_or_leaves_the_ground)
{
    terrain *t = editor_fixture();
    editor_begin(nullptr, t);
    editor_focus.value = 1;
    editor_height_brush(t, EDITOR_MODE_GRADIENT_RADIAL_ADD, 32, 32, K);
    EXPECT_FLOAT_EQ(height_at_vertex(t, 8, 8), 10.0f);
    editor_height_brush(t, EDITOR_MODE_GRADIENT_RADIAL_PAINT, 32, 32, K);
    EXPECT_FLOAT_EQ(height_at_vertex(t, 8, 8), 0.0f);
    editor_end();
}

// Ground types 0 and 1 with transition tiles: type 2 has A = 0, B = 1 and the corners of
// its mask set to 1.
static void add_transitions(terrain *t, std::initializer_list<int> masks)
{
    for (int mask : masks) {
        t->tile_code[t->tile_type_count] = (0 << 16) | (1 << 8) | mask;
        t->tile_type_count++;
    }
}

TEST(editor_tiles, painting_a_plain_tile_fits_the_neighbours_corners)
{
    terrain *t = editor_fixture();
    add_transitions(t, {1, 3, 2, 5, 10, 4, 12, 8});  // types 2..9
    editor_begin(nullptr, t);
    editor_tile.value = 1;
    editor_radius.value = 4;  // 1 ft: just the tile whose centre vertex is under the cursor
    // Tile (3, 3) has its centre vertex (7, 7) at world (28, 28).
    editor_paint_tiles(t, 28, 28, K);
    int n = 8;
    EXPECT_EQ(t->tile_map[3 * n + 3], 1);
    struct { int dx, dz, type; } around[] = {
        {-1, -1, 2}, {0, -1, 3}, {1, -1, 4}, {-1, 0, 5}, {1, 0, 6}, {-1, 1, 7}, {0, 1, 8}, {1, 1, 9},
    };
    for (auto &c : around)
        EXPECT_EQ(t->tile_map[(3 + c.dz) * n + 3 + c.dx], c.type) << c.dx << "," << c.dz;
    EXPECT_EQ(t->tile_map[0], 0);
    editor_end();

    // Without transition tiles the neighbours stay as they are.
    t = editor_fixture();
    editor_begin(nullptr, t);
    editor_tile.value = 1;
    editor_radius.value = 4;
    editor_paint_tiles(t, 28, 28, K);
    EXPECT_EQ(t->tile_map[3 * n + 3], 1);
    EXPECT_EQ(t->tile_map[2 * n + 3], 0);
    editor_end();
}

TEST(editor_tiles, corner_fitting_keeps_corners_the_mask_does_not_name)
{
    terrain *t = editor_fixture();
    add_transitions(t, {1, 3, 2, 5, 10, 4, 12, 8});  // types 2..9
    editor_begin(nullptr, t);
    int n = 8;
    t->tile_map[0] = 3;                      // corners 0 and 1 of type 1
    editor_fix_tile_corner(t, 0, 0, 0, 1);   // corner 0 is not of type 0 yet
    EXPECT_EQ(t->tile_map[0], 4);            // corner 1 alone stays of type 1: mask 2, type 4
    t->tile_map[0] = 3;
    editor_fix_tile_corner(t, 0, 0, 1, 12);  // corners 2 and 3 to type 1 as well
    EXPECT_EQ(t->tile_map[0], 1);            // all four of type 1: the plain tile comes first
    editor_fix_tile_corner(t, 0, 0, 0, 15);
    EXPECT_EQ(t->tile_map[0], 0);
    editor_fix_tile_corner(t, -1, 0, 1, 15);  // off the map: nothing written
    EXPECT_EQ(t->tile_map[0], 0);
    EXPECT_EQ(t->tile_map[n], 0);
    editor_end();
}
