// tests/frontend/billboard_outline_test.cpp: a billboard's outline holds every sample that can
// take colour from a texel of alpha above 0, at every level its pixels may use, and is left
// out where it would not save anything or where the texture's edges wrap.
#include "frontend/billboard_outline.h"
#include "gfx/texture.h"
#include "tests/display_fixture.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

// An RGBA chain whose first level shows alpha where inside(x, y) holds (x, y in 0..1 from the
// top left); each further level keeps alpha where any of its four texels has it.
template <typename F> static std::vector<unsigned char> chain(int width, int height, F inside)
{
    std::vector<unsigned char> out((size_t)width * height * 4, 0);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            unsigned char *p = &out[((size_t)y * width + x) * 4];
            p[0] = p[1] = p[2] = 200;
            p[3] = inside((x + 0.5f) / width, (y + 0.5f) / height) ? 255 : 0;
        }
    size_t at = 0;
    for (int w = width, h = height; w > 1 || h > 1;) {
        int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
        size_t next = out.size();
        out.resize(next + (size_t)nw * nh * 4);
        for (int y = 0; y < nh; y++)
            for (int x = 0; x < nw; x++) {
                unsigned char a = 0;
                for (int k = 0; k < 4; k++) {
                    int sx = std::min(2 * x + (k & 1), w - 1), sy = std::min(2 * y + (k >> 1), h - 1);
                    a = std::max(a, out[at + ((size_t)sy * w + sx) * 4 + 3]);
                }
                unsigned char *p = &out[next + ((size_t)y * nw + x) * 4];
                p[0] = p[1] = p[2] = 200;
                p[3] = a;
            }
        at = next;
        w = nw;
        h = nh;
    }
    return out;
}

// Whether a bilinear sample at (s, t) of some level up to coarsest weighs a texel of alpha
// above 0 (edges clamped).
static int sample_shows(const std::vector<unsigned char> &levels, int width, int height, int coarsest, float s, float t)
{
    size_t at = 0;
    for (int l = 0; l <= coarsest; l++) {
        int w = std::max(width >> l, 1), h = std::max(height >> l, 1);
        float x = s * w - 0.5f, y = t * h - 0.5f;
        int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
        float fx = x - x0, fy = y - y0;
        for (int k = 0; k < 4; k++) {
            int dx = k & 1, dy = k >> 1;
            float weight = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            int tx = std::clamp(x0 + dx, 0, w - 1), ty = std::clamp(y0 + dy, 0, h - 1);
            if (weight > 0.0f && levels[at + ((size_t)ty * w + tx) * 4 + 3])
                return 1;
        }
        at += (size_t)w * h * 4;
        if (w == 1 && h == 1)
            break;
    }
    return 0;
}

static int outline_holds(const billboard_outline &o, float s, float t)
{
    for (int i = 0; i < o.count; i++) {
        const float *a = o.st[i], *b = o.st[(i + 1) % o.count];
        float c = (b[0] - a[0]) * (t - a[1]) - (b[1] - a[1]) * (s - a[0]);
        if (c < 0.0f)
            return 0;  // counter-clockwise in (s, t): inside lies to the left of each edge
    }
    return 1;
}

struct outline_case {
    const char *name;
    int width, height, coarsest, corners;
    int shape;  // 0 a tree (a triangle on a trunk), 1 a round crown, 2 a figure off centre
};

static int shape_inside(int shape, float x, float y)
{
    if (shape == 0)
        return (y < 0.8f && std::fabs(x - 0.5f) < 0.5f * y / 0.8f) || (y >= 0.8f && std::fabs(x - 0.5f) < 0.05f);
    if (shape == 1)
        return (x - 0.5f) * (x - 0.5f) / 0.16f + (y - 0.4f) * (y - 0.4f) / 0.09f < 1.0f || std::fabs(x - 0.5f) < 0.04f;
    return std::fabs(x - 0.3f) < 0.15f && y > 0.1f && y < 0.95f;
}

TEST(BillboardOutline, HoldsEverySampleThatShowsAndSavesPixels)
{
    const outline_case cases[] = {
        {"tree, first level", 128, 256, 0, 8, 0},  {"tree, to level 3", 128, 256, 3, 6, 0},
        {"figure, four corners", 64, 128, 0, 4, 2}, {"crown, to level 2", 256, 256, 2, 8, 1},
        {"figure, to level 1", 64, 128, 1, 5, 2},
    };
    for (const outline_case &c : cases) {
        std::vector<unsigned char> levels =
            chain(c.width, c.height, [&](float x, float y) { return shape_inside(c.shape, x, y); });
        billboard_outline o;
        ASSERT_TRUE(billboard_outline_of(levels.data(), c.width, c.height, c.coarsest, c.corners, &o)) << c.name;
        EXPECT_LE(o.count, c.corners) << c.name;
        EXPECT_LT(billboard_outline_area(&o), 0.85f) << c.name;
        for (int i = 0; i < o.count; i++)
            for (int k = 0; k < 2; k++) {
                EXPECT_GE(o.st[i][k], 0.0f) << c.name;
                EXPECT_LE(o.st[i][k], 1.0f) << c.name;
            }
        int missed = 0;
        for (int j = 0; j <= 600; j++)
            for (int i = 0; i <= 600; i++) {
                float s = i / 600.0f, t = j / 600.0f;
                missed += sample_shows(levels, c.width, c.height, c.coarsest, s, t) && !outline_holds(o, s, t);
            }
        EXPECT_EQ(missed, 0) << c.name;
    }
}

TEST(BillboardOutline, WholeQuadWhereNothingIsSaved)
{
    std::vector<unsigned char> full = chain(64, 64, [](float, float) { return 1; });
    std::vector<unsigned char> none = chain(64, 64, [](float, float) { return 0; });
    billboard_outline o;
    EXPECT_FALSE(billboard_outline_of(full.data(), 64, 64, 0, 8, &o));
    EXPECT_EQ(o.count, 0);
    EXPECT_FALSE(billboard_outline_of(none.data(), 64, 64, 0, 8, &o));
    // At its coarsest level any texture's one texel reaches the whole quad.
    std::vector<unsigned char> tree = chain(128, 256, [](float x, float y) { return shape_inside(0, x, y); });
    EXPECT_FALSE(billboard_outline_of(tree.data(), 128, 256, 8, 8, &o));
    // Extra corners cost more than they save on a small sprite, less on a big one.
    ASSERT_TRUE(billboard_outline_of(tree.data(), 128, 256, 0, 8, &o));
    ASSERT_EQ(o.count, 8);
    const float small[2] = {8, 16}, big[2] = {200, 400};
    EXPECT_LT(billboard_outline_saving(&o, small), 0.0f);
    EXPECT_GT(billboard_outline_saving(&o, big), 0.0f);
}

TEST(BillboardOutline, LevelCoversTheNearestLevelWithRoom)
{
    struct {
        int width, height;
        float span[2];
        int level;
    } cases[] = {
        {128, 256, {256, 512}, 0},  // magnified
        {128, 256, {128, 256}, 1},  // one texel a pixel: the next level within reach of a turn
        {128, 256, {32, 64}, 3},    // four texels a pixel: level 2, and half a level more
        {128, 256, {64, 16}, 5},    // the height decides
        {128, 256, {0, 10}, 64},    // reaching the eye: no outline
    };
    for (const auto &c : cases)
        EXPECT_EQ(billboard_outline_level(c.width, c.height, c.span), c.level) << c.span[0] << " x " << c.span[1];
}

// Read back from the driver: RGBA with clamped edges gives an outline; RGB or a repeating
// texture does not.
TEST(BillboardOutline, ReadsTheTexturesLevels)
{
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(shared_gl_window());
    std::vector<unsigned char> tree = chain(128, 256, [](float x, float y) { return shape_inside(0, x, y); });
    int clamped = texture_create(tree.data(), 128, 256, 4);
    int repeating = texture_create(tree.data(), 128 | TEXTURE_REPEAT, 256, 4);
    std::vector<unsigned char> rgb(tree.size());
    int opaque = texture_create(rgb.data(), 128, 256, 3);
    billboard_outline from_driver, expected;
    const float span[2] = {100, 200};
    int level = billboard_outline_level(128, 256, span);
    ASSERT_TRUE(billboard_outline_get((unsigned)clamped, span, &from_driver));
    ASSERT_TRUE(billboard_outline_of(tree.data(), 128, 256, level, from_driver.count, &expected));
    ASSERT_EQ(from_driver.count, expected.count);
    for (int i = 0; i < expected.count; i++)
        for (int k = 0; k < 2; k++)
            EXPECT_FLOAT_EQ(from_driver.st[i][k], expected.st[i][k]);
    EXPECT_FALSE(billboard_outline_get((unsigned)repeating, span, &from_driver));
    EXPECT_FALSE(billboard_outline_get((unsigned)opaque, span, &from_driver));
}
