// tests/frontend/scene_picture_test.cpp: the world drawn from a fixed camera on rabbithill,
// without roost, is the picture the drawing gave before its order was made cheaper (the
// ground nearest first, the sky behind it): tests/frontend/data/scene_rabbithill.png, made
// by this test with QV_SCENE_PICTURE_SAVE set on the build before that change, and made again
// when the sky pictures were made to meet at their edges (only the sky box's pixels changed).
#include "bike/bike.h"
#include "core/game_state.h"
#include "frontend/menu.h"
#include "frontend/scene.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "gfx/gl_ext.h"
#include "gfx/png_file.h"
#include "gfx/view_state.h"
#include "platform/vorn_window.h"
#include "race/race.h"
#include "track/track.h"
#include "tests/frontend/game_view_read.h"
#include "tests/test_env.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

static const int W = 256, H = 192;

TEST(scene_picture, rabbithill_without_roost_matches_the_picture_before_the_cheaper_order)
{
    test_use_game_data();
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--track", "rabbithill", "--nosound", "--width", "256", "--height", "192",
                          "--roostfrequency", "0"};
    ASSERT_EQ(game_start(10, const_cast<char **>(args)), -1);
    ASSERT_STREQ(current_track, "rabbithill");
    menu_screen = MENU_NONE;
    // Above and behind the rider of the first race, who stands at the gate: no tick is run.
    ASSERT_NE(bike_slots[viewed_slot], nullptr);
    const dReal *at = dBodyGetPosition(bike_get_frame_body(bike_slots[viewed_slot]));
    const float position[3] = {(float)at[0], (float)at[1] + 12.0f, (float)at[2] + 30.0f};
    const float c = 0.9659258f, s = 0.2588190f;  // 15 degrees down
    const float orientation[9] = {1, 0, 0, 0, c, s, 0, -s, c};
    std::vector<unsigned char> now = scene_view_read(position, orientation, W, H, 120);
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
