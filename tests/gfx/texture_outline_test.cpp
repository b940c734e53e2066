// tests/gfx/texture_outline_test.cpp: every texel a sample can reach lies inside its level's
// box; textures that wrap or change have none.
#include "gfx/image.h"
#include "gfx/texture.h"
#include "gfx/texture_outline.h"
#include "tests/gfx/gl_fixture.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

// A side x side disc of alpha, filling radius of the side, with its chain.
static std::vector<unsigned char> disc_chain(int side, float radius)
{
    std::vector<unsigned char> chain(image_chain_pixels(side, side) * 4, 0);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            float dx = (x + 0.5f) / side - 0.5f, dy = (y + 0.5f) / side - 0.5f;
            unsigned char *p = &chain[((size_t)y * side + x) * 4];
            p[0] = (unsigned char)(x * 4);
            p[1] = (unsigned char)(y * 4);
            p[2] = 128;
            p[3] = dx * dx + dy * dy < radius * radius ? 255 : 0;
        }
    image_build_mips(chain.data(), side, side, 4, 0);
    return chain;
}

static int inside(const texture_outline_box *b, float u, float v)
{
    return !b->empty && u >= b->u0 && u <= b->u1 && v >= b->v0 && v <= b->v1;
}

TEST(texture_outline, holds_what_each_level_can_show_and_less_than_the_quad)
{
    GL_TEST_WINDOW();
    const int side = 64;
    std::vector<unsigned char> chain = disc_chain(side, 0.4f);
    int id = texture_upload(chain.data(), side, side, 4, 0, 0);
    const texture_outline *o = texture_outline_of((unsigned)id);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->levels, 7);
    // The box round a disc of 0.8 across, and no more than a texel and three quarters beyond it.
    const texture_outline_box *b = &o->at[0];
    EXPECT_LE(b->u1 - b->u0, 0.8f + 3.5f / side);
    EXPECT_GE(b->u1 - b->u0, 0.8f);
    EXPECT_LE(b->v1 - b->v0, 0.8f + 3.5f / side);
    // Level k's outline holds every texel of levels 0..k with alpha, with a bilinear sample's
    // reach of half a texel round it.
    const unsigned char *level = chain.data();
    for (int k = 0, w = side; k < o->levels; k++, w /= 2) {
        for (int y = 0; y < w; y++)
            for (int x = 0; x < w; x++) {
                if (!level[((size_t)y * w + x) * 4 + 3])
                    continue;
                for (int j = k; j < o->levels; j++)
                    for (int c = 0; c < 4; c++) {
                        float u = fminf(fmaxf((x + ((c & 1) ? 1.5f : -0.5f)) / w, 0.0f), 1.0f);
                        float v = fminf(fmaxf((y + ((c & 2) ? 1.5f : -0.5f)) / w, 0.0f), 1.0f);
                        ASSERT_TRUE(inside(&o->at[j], u, v)) << k << " " << x << " " << y << " in " << j;
                    }
            }
        level += (size_t)w * w * 4;
    }
    EXPECT_EQ(texture_outline_box_for(o, 0.5f), &o->at[0]);
    EXPECT_EQ(texture_outline_box_for(o, 1.0f), &o->at[0]);
    EXPECT_EQ(texture_outline_box_for(o, 3.0f), &o->at[2]);
    EXPECT_EQ(texture_outline_box_for(o, 1e9f), nullptr);
    EXPECT_EQ(texture_outline_box_for(o, INFINITY), nullptr);
    EXPECT_EQ(texture_outline_box_for(o, 4096.0f), &o->at[6]);
}

TEST(texture_outline, none_for_textures_that_wrap_or_have_no_alpha_and_nothing_where_all_is_clear)
{
    GL_TEST_WINDOW();
    std::vector<unsigned char> chain = disc_chain(16, 0.3f);
    struct { int depth, repeat_s, repeat_t; } cases[] = {{4, 1, 0}, {4, 0, 1}, {3, 0, 0}};
    for (auto &c : cases) {
        int id = texture_upload(chain.data(), 16, 16, c.depth, c.repeat_s, c.repeat_t);
        EXPECT_EQ(texture_outline_of((unsigned)id), nullptr) << c.depth << c.repeat_s << c.repeat_t;
    }
    int id = texture_upload(chain.data(), 16, 16, 4, 0, 0);
    ASSERT_NE(texture_outline_of((unsigned)id), nullptr);
    texture_outline_forget((unsigned)id);
    EXPECT_EQ(texture_outline_of((unsigned)id), nullptr);
    std::vector<unsigned char> clear(image_chain_pixels(16, 16) * 4, 0);
    id = texture_upload(clear.data(), 16, 16, 4, 0, 0);
    ASSERT_NE(texture_outline_of((unsigned)id), nullptr);
    EXPECT_EQ(texture_outline_of((unsigned)id)->at[0].empty, 1);
    EXPECT_EQ(texture_outline_of((unsigned)id)->at[4].empty, 1);
}
