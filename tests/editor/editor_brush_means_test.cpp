// tests/editor/editor_brush_means_test.cpp: the window means of Smooth and Smudge against the
// per-vertex sums the brushes took before (kept here as the reference), on a field of several
// undo blocks with part of its reference heights kept away from the live ones.
#include <cfloat>
#include <cmath>
#include <vector>
#include <gtest/gtest.h>
#include "editor/editor_brush_means.h"
#include "editor/editor_terrain_tools.h"
#include "editor/editor_workers.h"
#include "tests/editor/editor_brush_reference.h"
#include "tests/editor/editor_logic_fixture.h"

// Hills and a ramp over 129 x 129 vertices (2 x 2 undo blocks and a border), cells of 2 ft;
// after the begin the live heights of a rectangle across the blocks are spoilt, so only the
// reference heights kept for it give the right means.
static terrain *field_with_kept_blocks(void)
{
    terrain *t = editor_fixture(6, 2.0f, [](int i, int j) {
        return 20.0f + 0.3f * (float)i + 8.0f * std::sin((float)i * 0.21f) * std::cos((float)j * 0.17f) +
               (float)((i * 31 + j * 17) % 7) * 0.25f;
    });
    editor_begin(nullptr, t);
    editor_touch_rect(40, 50, 100, 90);
    for (int j = 50; j <= 90; j++)
        for (int i = 40; i <= 100; i++)
            t->heights[j * t->side + i] = 1000.0f;
    return t;
}

static float ulps(float a, float b) { return std::fabs(a - b) / (FLT_EPSILON * std::max(1.0f, std::fabs(b))); }

TEST(editor_brush_means, disc_means_match_the_per_vertex_sums)
{
    terrain *t = field_with_kept_blocks();
    int last = t->side - 1;
    struct { int i0, j0, i1, j1, r; } cases[] = {
        {60, 60, 70, 70, 1},      {60, 60, 70, 70, 2},        {0, 0, 20, 20, 3},     {110, 0, last, 30, 7},
        {0, 0, last, last, 20},   {30, 100, 90, last, 64},    {0, 0, last, last, 130}, {5, 120, 40, last, 300},
        {0, 0, last, 3, 1024},    {120, 60, last, 66, 1000}, {64, 64, 64, 64, 1000},
        // Discs of 48 up to the field's width are cut into a square, rows and turned columns.
        {0, 0, last, last, 48},   {10, 20, 100, 60, 90},     {0, 100, last, last, 128}, {120, 0, last, 10, 101},
    };
    float worst = 0;
    static reference_disc reference;
    for (auto &c : cases) {
        reference_disc_begin(&reference, c.r);
        const float *means = editor_disc_means(t, c.i0, c.j0, c.i1, c.j1, c.r);
        int width = c.i1 - c.i0 + 1;
        for (int j = c.j0; j <= c.j1; j++)
            for (int i = c.i0; i <= c.i1; i++) {
                float want = reference_disc_mean(&reference, i, j), got = means[(j - c.j0) * width + i - c.i0];
                worst = std::max(worst, ulps(got, want));
                ASSERT_LE(ulps(got, want), 1.0f) << "r " << c.r << " at " << i << "," << j << ": " << got << " not "
                                                 << want;
            }
    }
    RecordProperty("worst_ulps", std::to_string(worst));
    editor_end();
}

TEST(editor_brush_means, line_means_match_the_per_vertex_samples)
{
    terrain *t = field_with_kept_blocks();
    int last = t->side - 1;
    struct { float ux, uz, s; int i0, j0, i1, j1; } cases[] = {
        {1, 0, 2, 50, 50, 80, 80},           {0, -1, 3.5f, 0, 0, last, last},     {-1, 0, 40, 0, 60, last, 70},
        {0.6f, 0.8f, 10, 30, 30, 100, 100}, {-0.28f, 0.96f, 70, 0, 0, last, last}, {0.7071068f, -0.7071068f, 200, 100, 0, last, 40},
        {0.5f, 0.8660254f, 0.25f, 0, 0, 10, 10}, {-0.8f, -0.6f, 1000, 0, 100, last, last},
        // Lines that leave by the bottom or the top for some rows of the window and not others.
        {0.3f, 0.9539392f, 500, 0, 0, last, 20}, {0.9998f, -0.02f, 900, 0, 60, last, last},
        {-0.1f, -0.99499f, 64, 0, 30, last, 100},
    };
    float worst = 0;
    for (auto &c : cases) {
        const float *means = editor_line_means(t, c.i0, c.j0, c.i1, c.j1, c.ux, c.uz, c.s);
        ASSERT_NE(means, nullptr);
        int width = c.i1 - c.i0 + 1;
        for (int j = c.j0; j <= c.j1; j++)
            for (int i = c.i0; i <= c.i1; i++) {
                float want = reference_line_mean(t, i, j, c.ux, c.uz, c.s, 0), got = means[(j - c.j0) * width + i - c.i0];
                worst = std::max(worst, ulps(got, want));
                // Each sample point is found from its offset in cells instead of from the
                // vertex's world point: the point rounds differently, the sum does not.
                ASSERT_LE(ulps(got, want), 2.0f) << "s " << c.s << " (" << c.ux << "," << c.uz << ") at " << i << ","
                                                 << j << ": " << got << " not " << want;
            }
    }
    RecordProperty("worst_ulps", std::to_string(worst));
    EXPECT_EQ(editor_line_means(t, 0, 0, 3, 3, 1, 0, 0), nullptr);  // Strength 0: no samples
    editor_end();
}

// The window is cut into the same pieces for any number of workers: the same bits from one
// thread as from several.
TEST(editor_brush_means, the_means_do_not_depend_on_the_number_of_workers)
{
    terrain *t = field_with_kept_blocks();
    int last = t->side - 1;
    auto means_with = [&](int workers, int smooth, int r, float ux, float uz) {
        editor_worker_count = workers;
        const float *m = smooth ? editor_disc_means(t, 0, 3, last, last, r) : editor_line_means(t, 0, 3, last, last, ux, uz, (float)r);
        return std::vector<float>(m, m + (size_t)(last + 1) * (last - 2));
    };
    struct { int smooth, r; float ux, uz; } cases[] = {{1, 5, 0, 0}, {1, 90, 0, 0}, {1, 1024, 0, 0},
                                                       {0, 7, 0.6f, 0.8f}, {0, 300, -0.8f, -0.6f}};
    for (auto &c : cases) {
        std::vector<float> one = means_with(1, c.smooth, c.r, c.ux, c.uz);
        EXPECT_EQ(means_with(EDITOR_MAX_WORKERS, c.smooth, c.r, c.ux, c.uz), one) << (c.smooth ? "smooth " : "smudge ") << c.r;
        EXPECT_EQ(means_with(3, c.smooth, c.r, c.ux, c.uz), one) << (c.smooth ? "smooth " : "smudge ") << c.r;
    }
    editor_worker_count = 0;
    editor_end();
}
