// tests/frontend/scene_picture_test.cpp: the world drawn from a fixed camera on rabbithill,
// without roost, is the picture the drawing gave before its order was made cheaper (the
// ground nearest first, the sky behind it): tests/frontend/data/scene_rabbithill.png, made
// by this test with QV_SCENE_PICTURE_SAVE set on the build before that change, and made again
// when the sky pictures were made to meet at their edges (only the sky box's pixels changed);
// and dust that the near plane cuts, laid over through its layer where it shows.
#include "bike/bike.h"
#include "core/game_state.h"
#include "frontend/menu.h"
#include "frontend/scene.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "gfx/gl_ext.h"
#include "gfx/png_file.h"
#include "gfx/texture.h"
#include "gfx/view_state.h"
#include "platform/vorn_window.h"
#include "race/race.h"
#include "track/billboards.h"
#include "track/track.h"
#include "tests/frontend/game_view_read.h"
#include "tests/test_env.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

static const int W = 256, H = 192;

// Rabbithill without roost, the camera above and behind the rider of the first race, who
// stands at the gate (no tick is run), and its view once the ground's texture rings filled in.
static void rabbithill_view(float position[3], float orientation[9], std::vector<unsigned char> *view)
{
    test_use_game_data();
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--track", "rabbithill", "--nosound", "--width", "256", "--height", "192",
                          "--roostfrequency", "0"};
    ASSERT_EQ(game_start(10, const_cast<char **>(args)), -1);
    ASSERT_STREQ(current_track, "rabbithill");
    menu_screen = MENU_NONE;
    ASSERT_NE(bike_slots[viewed_slot], nullptr);
    const dReal *at = dBodyGetPosition(bike_get_frame_body(bike_slots[viewed_slot]));
    const float c = 0.9659258f, s = 0.2588190f;  // 15 degrees down
    const float p[3] = {(float)at[0], (float)at[1] + 12.0f, (float)at[2] + 30.0f}, o[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    memcpy(position, p, sizeof p);
    memcpy(orientation, o, sizeof o);
    *view = scene_view_read(position, orientation, W, H, 120);
}

class scene_picture : public ::testing::Test {
protected:
    void SetUp() override { rabbithill_view(position, orientation, &first); }
    float position[3] = {}, orientation[9] = {};
    std::vector<unsigned char> first;
};

TEST_F(scene_picture, rabbithill_without_roost_matches_the_picture_before_the_cheaper_order)
{
    const std::vector<unsigned char> &now = first;
    ASSERT_EQ(now.size(), (size_t)W * H * 3);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    game_stop();
    const std::string stored = std::string(QV_TEST_SOURCE_DIR) + "/tests/frontend/data/scene_rabbithill.png";
    if (getenv("QV_SCENE_PICTURE_SAVE")) {
        ASSERT_EQ(png_write_rgb(stored.c_str(), now.data(), W, H), 1);
        return;
    }
    unsigned char *old = nullptr;
    int w = 0, h = 0, depth = 0;
    ASSERT_EQ(png_read(stored.c_str(), &old, &w, &h, &depth), 1);
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    ASSERT_EQ(depth, 3);
    int off = 0, worst = 0, sky = 0, ground = 0;
    for (int i = 0; i < W * H; i++) {
        int d = 0, j = (H - 1 - i / W) * W + i % W;  // the file's rows run top first
        for (int k = 0; k < 3; k++) {
            int e = abs((int)now[i * 3 + k] - (int)old[j * 3 + k]);
            d = e > d ? e : d;
        }
        worst = d > worst ? d : worst;
        off += d > 2;
        const unsigned char *p = &now[i * 3];
        if (p[2] > p[0] + 20)
            sky++;
        else
            ground++;
    }
    free(old);
    // Both halves of the picture are there, and the rounding of the drawing is all that differs.
    EXPECT_GT(sky, W * H / 10);
    EXPECT_GT(ground, W * H / 10);
    EXPECT_LE(off, W * H / 500) << "largest difference " << worst;
}

// A dust particle close enough to the eye that the near plane cuts its quad shows through the
// half-resolution layer wherever drawing it straight into the scene shows it.
TEST_F(scene_picture, dust_cut_by_the_near_plane_shows_where_it_would_straight)
{
    const std::vector<unsigned char> &clear = first;
    billboard *dust = billboard_at(0);  // the first roost particle's
    ASSERT_NE(dust, nullptr);
    // Its base 0.31 ft deep, its top 0.24: above the near plane's 0.25.
    dust->x = position[0];
    dust->y = position[1];
    dust->z = position[2] - 0.325f;
    dust->width = 0.3f;
    dust->texture = (unsigned)texture_get("@roost.png");
    const unsigned char tint[4] = {255, 255, 255, 160};
    memcpy(dust->tint, tint, sizeof tint);
    std::vector<unsigned char> layered = scene_view_read(position, orientation, W, H, 1);
    int had = gl_has_framebuffer_object;
    gl_has_framebuffer_object = 0;  // straight into the scene
    std::vector<unsigned char> straight = scene_view_read(position, orientation, W, H, 1);
    gl_has_framebuffer_object = had;
    dust->texture = 0;
    game_stop();
    ASSERT_EQ(clear.size(), layered.size());
    ASSERT_EQ(clear.size(), straight.size());
    auto changed = [&](const std::vector<unsigned char> &v, int i) {
        int d = 0;
        for (int k = 0; k < 3; k++)
            d = std::max(d, abs((int)clear[i * 3 + k] - (int)v[i * 3 + k]));
        return d > 8;
    };
    int shown = 0, missing = 0;
    for (int i = 0; i < W * H; i++) {
        shown += changed(straight, i);
        missing += changed(straight, i) && !changed(layered, i);
    }
    EXPECT_GT(shown, W * H / 10);
    EXPECT_LE(missing, shown / 50);
}
