// tests/frontend/dust_fog_test.cpp: dust in thick fog drawn through its half-resolution layer
// (fogged once per particle there) lays as much colour over the scene as the same dust drawn
// straight into it with GL's fog, and leaves the drawing state as it found it.
#include "bike/bike.h"
#include "core/game_state.h"
#include "frontend/menu.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "gfx/gl_ext.h"
#include "gfx/texture.h"
#include "race/race.h"
#include "terrain/lighting.h"
#include "track/billboards.h"
#include "track/track.h"
#include "tests/frontend/game_view_read.h"
#include "tests/test_env.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

static const int W = 256, H = 192;
static const int CLUMPS = 3;

// Per channel, the colour that a picture adds to or takes from the clear one, summed.
static void colour_moved(const std::vector<unsigned char> &clear, const std::vector<unsigned char> &v, long sum[3])
{
    for (int k = 0; k < 3; k++)
        sum[k] = 0;
    for (size_t i = 0; i < clear.size(); i++)
        sum[i % 3] += (long)v[i] - (long)clear[i];
}

TEST(dust_fog, through_the_layer_it_moves_the_colour_that_gl_fog_gives)
{
    test_use_game_data();
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--track", "rabbithill", "--nosound", "--width", "256", "--height", "192",
                          "--roostfrequency", "0"};
    ASSERT_EQ(game_start(10, const_cast<char **>(args)), -1);
    menu_screen = MENU_NONE;
    ASSERT_NE(bike_slots[viewed_slot], nullptr);
    if (!gl_has_framebuffer_object) {
        game_stop();
        GTEST_SKIP() << "no frame buffer objects";
    }
    // Level, from above the rider at the gate, along minus z; fog far thicker than the track's.
    const dReal *at = dBodyGetPosition(bike_get_frame_body(bike_slots[viewed_slot]));
    const float eye[3] = {(float)at[0], (float)at[1] + 6.0f, (float)at[2]}, o[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float density = fog_density;
    fog_density = 0.02f;
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, fog_density);
    std::vector<unsigned char> clear = scene_view_read(eye, o, W, H, 60);
    // Clumps 6 ft across, 15, 30 and 45 ft ahead: fog lets through 0.74, 0.55 and 0.41.
    for (int c = 0; c < CLUMPS; c++) {
        billboard *dust = billboard_at(c);
        ASSERT_NE(dust, nullptr);
        dust->x = eye[0] + 4.0f * (c - 1);
        dust->y = eye[1] - 3.0f;
        dust->z = eye[2] - 15.0f * (c + 1);
        dust->width = 6.0f;
        dust->texture = (unsigned)texture_get("@roost-clump.w7");
        const unsigned char tint[4] = {150, 110, 70, 220};
        memcpy(dust->tint, tint, sizeof tint);
    }
    std::vector<unsigned char> layered = scene_view_read(eye, o, W, H, 1);
    GLint shade_model = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shade_model);
    EXPECT_EQ(shade_model, GL_SMOOTH);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_SUM_EXT));
    gl_has_framebuffer_object = 0;  // straight into the scene
    std::vector<unsigned char> straight = scene_view_read(eye, o, W, H, 1);
    gl_has_framebuffer_object = 1;
    for (int c = 0; c < CLUMPS; c++)
        billboard_at(c)->texture = 0;
    fog_density = density;
    glFogf(GL_FOG_DENSITY, fog_density);
    game_stop();
    ASSERT_EQ(layered.size(), clear.size());
    ASSERT_EQ(straight.size(), clear.size());
    long by_layer[3], by_straight[3];
    colour_moved(clear, layered, by_layer);
    colour_moved(clear, straight, by_straight);
    for (int k = 0; k < 3; k++) {
        // The dust shows, and the layer moves the same colour within its half resolution's few
        // per cent (without the fog, or with it twice, it moves 60-80 % more or less).
        EXPECT_GT(labs(by_straight[k]), 10000) << "channel " << k;
        EXPECT_NEAR((double)by_layer[k], (double)by_straight[k], 0.1 * labs(by_straight[k])) << "channel " << k;
    }
}
