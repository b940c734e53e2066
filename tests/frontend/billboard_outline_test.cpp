// tests/frontend/billboard_outline_test.cpp: billboards drawn as their textures' boxes give
// the picture their whole quads give, near and far, through the dust's layer and without it,
// from a camera level or pitched and rolled.
#include "frontend/scene.h"
#include "gfx/image.h"
#include "gfx/texture.h"
#include "gfx/texture_outline.h"
#include "gfx/view_state.h"
#include "track/billboards.h"
#include "track/roost.h"
#include "tests/display_fixture.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

static const int SIDE = 64;

// A blob of alpha with colour that changes texel to texel, and its chain.
static int blob_texture(void)
{
    const int side = 64;
    std::vector<unsigned char> chain(image_chain_pixels(side, side) * 4, 0);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            float dx = (x + 0.5f) / side - 0.5f, dy = (y + 0.5f) / side - 0.6f;
            float d = sqrtf(dx * dx + 2.0f * dy * dy);
            unsigned char *p = &chain[((size_t)y * side + x) * 4];
            p[0] = (unsigned char)(x * 4);
            p[1] = (unsigned char)(255 - y * 4);
            p[2] = (unsigned char)((x ^ y) * 8);
            p[3] = d < 0.4f ? (unsigned char)(255 * (0.4f - d) / 0.4f) : 0;
        }
    image_build_mips(chain.data(), side, side, 4, 0);
    return texture_upload(chain.data(), side, side, 4, 0, 0);
}

static void billboards_place(unsigned texture)
{
    if (billboards.count == 0)
        for (int i = 0; i < ROOST_PARTICLE_COUNT + 8; i++)
            billboard_add(0, 0, 0, 1, 1, nullptr);
    // Dust first, then track billboards, from a foot away to far off.
    const float at[][5] = {{-0.4f, -1.0f, -1.5f, 1.2f, 1.0f}, {0.5f, -2.0f, -6.0f, 3.0f, 1.5f},
                           {-3.0f, -1.0f, -20.0f, 4.0f, 0.7f}, {6.0f, -5.0f, -70.0f, 8.0f, 1.0f},
                           {-30.0f, -8.0f, -300.0f, 10.0f, 2.0f}};
    for (int layer = 0; layer < 2; layer++)
        for (int k = 0; k < 5; k++) {
            billboard *b = billboard_at(layer ? ROOST_PARTICLE_COUNT + k : k);
            b->x = at[k][0] + layer * 0.7f;
            b->y = at[k][1];
            b->z = at[k][2] - layer * 0.5f;
            b->width = at[k][3];
            b->height = at[k][4];
            b->texture = texture;
            b->tint[0] = b->tint[1] = b->tint[2] = 255;
            b->tint[3] = layer ? 255 : 160;
        }
}

static std::vector<unsigned char> billboards_read(const float orientation[9])
{
    screen_width = screen_height = SIDE;
    scene_set_projection(SIDE, SIDE);
    float m[16] = {};
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 3; r++)
            m[c * 4 + r] = orientation[c * 3 + r];
    m[15] = 1.0f;
    glLoadMatrixf(m);
    glDisable(GL_FOG);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float eye[3] = {0, 0, 0};
    scene_draw_billboards(eye, orientation);
    std::vector<unsigned char> px(SIDE * SIDE * 3);
    glReadPixels(0, 0, SIDE, SIDE, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    return px;
}

TEST(billboard_outline, draws_the_picture_of_the_whole_quads)
{
    SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(shared_gl_window());
    int id = blob_texture();
    ASSERT_NE(texture_outline_of((unsigned)id), nullptr);
    billboards_place((unsigned)id);
    // Level, then pitched down 25 degrees and rolled 15.
    float p = -25.0f * 3.14159265f / 180.0f, r = 15.0f * 3.14159265f / 180.0f;
    float tilted[9] = {cosf(r), -sinf(r) * cosf(p), sinf(r) * sinf(p),
                       sinf(r), cosf(r) * cosf(p), -cosf(r) * sinf(p),
                       0, sinf(p), cosf(p)};
    const float level[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (const float *o : {level, (const float *)tilted}) {
        std::vector<unsigned char> outlined = billboards_read(o);
        texture_outline_forget((unsigned)id);
        std::vector<unsigned char> whole = billboards_read(o);
        int differ = 0, shown = 0;
        for (size_t i = 0; i < whole.size(); i++) {
            differ += abs((int)whole[i] - (int)outlined[i]) > 1;
            shown += i % 3 == 0 && whole[i] != 51;
        }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(shown, SIDE * SIDE / 16);  // the billboards do reach the screen
        id = blob_texture();
        billboards_place((unsigned)id);
    }
}
