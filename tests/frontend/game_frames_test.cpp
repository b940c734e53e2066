// tests/frontend/game_frames_test.cpp: the game started on testfield draws the world: the
// frames read back show sky above and ground below, from every camera.
#include "frontend/cameras.h"
#include "frontend/frame_loop.h"
#include "frontend/frame_loop.h"
#include "core/game_state.h"
#include "gfx/view_state.h"
#include "frontend/menu.h"
#include "frontend/scene.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "core/search_path.h"
#include "gfx/gl_ext.h"
#include "gfx/png_file.h"
#include "platform/vorn_window.h"
#include "race/race.h"
#include "terrain/lighting.h"
#include "track/track.h"
#include "tests/frontend/game_view_read.h"
#include "tests/test_env.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Starts the whole game from a command line, draws into its real window and judges the pixels by
// coarse colour classes and differences between pictures. Each test sets the game data and
// windowed mode first, since game_start uses them, expects -1 for a game that is up, then runs
// frames or draws a view by hand, and ends with game_stop. The tests steer the game through its
// globals, such as menu_screen, game_loop.view and game_time, and these must be set after the
// start and before the draw they are meant for.
struct frame_counts {
    int sky;     // bluish: blue above red
    int ground;  // not bluish and not black
    int black;
};

// Takes packed RGB rows from y0 up to but not including y1 and puts each pixel in exactly one
// class, so the three counts add up to w * (y1 - y0). Black is tested first, so a very dark blue
// such as (0, 0, 15) is no sky. The margin of 20 keeps greys out: (100, 120, 150) is sky, (100,
// 120, 115) is ground.
static frame_counts count_rows(const std::vector<unsigned char> &px, int w, int y0, int y1)
{
    frame_counts c = {0, 0, 0};
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char *p = &px[((size_t)y * w + x) * 3];
            if (p[0] < 16 && p[1] < 16 && p[2] < 16)
                c.black++;
            else if (p[2] > p[0] + 20)
                c.sky++;
            else
                c.ground++;
        }
    return c;
}

TEST(game_frames, testfield_shows_sky_above_and_ground_below_from_each_camera)
{
    test_use_game_data();
    cfg_video_mode.current = 1;  // windowed at 320 x 240, as the configuration would say
    cfg_xres = 320;
    cfg_yres = 240;
    const char *args[] = {"qorvane", "--track", "testfield", "--nosound", "--lock-fps", "128"};
    // The count must match the array above it, here six strings.
    ASSERT_EQ(game_start(6, const_cast<char **>(args)), -1);
    ASSERT_STREQ(current_track, "testfield");
    ASSERT_NE(bike_slots[viewed_slot], nullptr);
    menu_screen = MENU_NONE;
    for (int i = 0; i < 60; i++)
        ASSERT_EQ(frame_once(&game_loop), 1);
    // At 128 frames a second one frame is one race tick, so 60 frames give at least 60; ticks run
    // before the loop would only add to it.
    EXPECT_GE(race_tick, 60);
    // GL holds an error until it is read, so one check after the loop stands for the frames in it.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    const char *shot_dir = getenv("QV_FRAME_SHOTS");  // to look at the frames by eye
    for (int view : {VIEW_CHASE, VIEW_FIRST_PERSON}) {
        game_loop.view = view;
        int w = 0, h = 0;
        // raw comes before px in the declaration because px's initializer already fills it. The
        // counts use px, top row first; the PNG writer gets raw, bottom row first.
        std::vector<unsigned char> raw, px = game_view_read(&w, &h, &raw);
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 240);
        if (shot_dir)
            png_write_rgb((std::string(shot_dir) + "/view" + std::to_string(view) + ".png").c_str(), raw.data(), w, h);
        // At 320 x 240 each band is 40 rows or 12800 pixels. More than 6400 of them must be of the
        // right class, and fewer than 2560 of the 25600 in both bands may be black, so hills,
        // riders and instruments have room.
        frame_counts top = count_rows(px, w, 0, h / 6), bottom = count_rows(px, w, h - h / 6, h);
        EXPECT_GT(top.sky, w * (h / 6) / 2) << "view " << view;
        EXPECT_GT(bottom.ground, w * (h / 6) / 2) << "view " << view;
        EXPECT_LT(top.black + bottom.black, w * (h / 3) / 10) << "view " << view;
    }
    game_stop();
    EXPECT_EQ(game_window, nullptr);
    EXPECT_EQ(bike_slots[viewed_slot], nullptr);
    // Read only after game_stop, which writes the file. The folder's string is joined to the name
    // as it is, so it has to end in its own separator.
    std::string config = test_read_file(std::string(search_path_user_folder()) + "config");
    EXPECT_NE(config.find("xres=320"), std::string::npos);  // the windowed size, saved at the end
}

// Does nothing unless QV_FRAME_SHOTS names a folder, so a normal run writes no pictures. Pass the
// bottom-up rows, not the flipped ones.
static void shot(const char *name, const std::vector<unsigned char> &raw, int w, int h)
{
    if (const char *dir = getenv("QV_FRAME_SHOTS"))
        png_write_rgb((std::string(dir) + "/" + name).c_str(), raw.data(), w, h);
}

TEST(game_frames, rabbithill_runs_behind_the_main_menu)
{
    test_use_game_data();
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--track", "rabbithill", "--nosound", "--width", "400", "--height", "300", "--lock-fps", "64"};
    ASSERT_EQ(game_start(10, const_cast<char **>(args)), -1);
    ASSERT_STREQ(current_track, "rabbithill");
    EXPECT_EQ(menu_screen, MENU_MAIN);
    EXPECT_EQ(slot_control[viewed_slot], CONTROL_ROBOT);  // the start-up race's one robot
    // The difference is checked, not the count itself, because the start may already have run
    // ticks. At 64 frames a second each frame covers 128 / 64 = 2 ticks, so 30 frames make 60.
    int tick = race_tick;
    for (int i = 0; i < 30; i++)
        ASSERT_EQ(frame_once(&game_loop), 1);
    EXPECT_EQ(race_tick, tick + 60);  // the menu does not hold a robot's race
    int w = 0, h = 0;
    std::vector<unsigned char> raw, px = game_view_read(&w, &h, &raw, 1);
    shot("rabbithill_menu.png", raw, w, h);
    frame_counts all = count_rows(px, w, 0, h);
    EXPECT_GT(all.sky + all.ground, w * h / 2);
    game_stop();
}

TEST(game_frames, without_a_track_the_title_screen_shows)
{
    test_use_game_data();
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--nosound", "--width", "320", "--height", "240"};
    ASSERT_EQ(game_start(6, const_cast<char **>(args)), -1);
    EXPECT_EQ(current_track, nullptr);
    menu_screen = MENU_NONE;
    // A frame runs before the view is checked and read back, because the read draws whatever
    // game_loop.view holds.
    ASSERT_EQ(frame_once(&game_loop), 1);
    EXPECT_EQ(game_loop.view, VIEW_NO_TRACK);
    int w = 0, h = 0;
    std::vector<unsigned char> raw, px = game_view_read(&w, &h, &raw);
    shot("no_track.png", raw, w, h);
    // The middle band is 20 rows or 6400 pixels, of which fewer than 4800 may be black; the top
    // band is 10 rows or 3200 pixels, all of which must be.
    frame_counts middle = count_rows(px, w, h / 2 - 10, h / 2 + 10), top = count_rows(px, w, 0, 10);
    EXPECT_LT(middle.black, w * 20 * 3 / 4);  // the title picture in the middle
    EXPECT_EQ(top.black, w * 10);             // black around it
    game_stop();
}

TEST(game_frames, the_disclaimer_stands_clear_of_the_build_text)
{
    test_use_game_data();
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--nosound", "--width", "640", "--height", "480"};
    ASSERT_EQ(game_start(6, const_cast<char **>(args)), -1);
    ASSERT_EQ(menu_screen, MENU_MAIN);
    ASSERT_EQ(frame_once(&game_loop), 1);
    int w = 0, h = 0;
    std::vector<unsigned char> raw;
    // The same menu is drawn at two times with no frame run between, so what differs between the
    // pictures is the disclaimer.
    game_time = 20;  // the disclaimer has faded
    std::vector<unsigned char> without = game_view_read(&w, &h, &raw, 1);
    game_time = 0;
    std::vector<unsigned char> with = game_view_read(&w, &h, &raw, 1);
    shot("main_menu.png", raw, w, h);
    ASSERT_EQ(with.size(), without.size());
    // Both start at values that no pixel gives, so the two assertions after the loop can tell that
    // a text was not found at all.
    int build_top = h, disclaimer_bottom = -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned char *a = &without[((size_t)y * w + x) * 3], *b = &with[((size_t)y * w + x) * 3];
            if (y > h * 85 / 100 && x > w * 70 / 100 && (a[0] > 100 || a[1] > 100 || a[2] > 100))
                build_top = y < build_top ? y : build_top;  // the build text in the corner
            // The sum over the three channels must pass 40, which ignores slight shading
            // differences. Rows go downwards, so the last one to differ is the one kept.
            if (abs(a[0] - b[0]) + abs(a[1] - b[1]) + abs(a[2] - b[2]) > 40)
                disclaimer_bottom = y;
        }
    ASSERT_LT(build_top, h);
    ASSERT_GE(disclaimer_bottom, 0);
    // At least one row has to stay free between the texts: a disclaimer ending at row 440 needs
    // the build text to start at 442 or below.
    EXPECT_LT(disclaimer_bottom + 1, build_top) << "the disclaimer's last row " << disclaimer_bottom
                                                << " touches the build text's first " << build_top;
    game_stop();
}

TEST(game_frames, a_view_from_beyond_the_field_leaves_nothing_of_the_frame_before)
{
    test_use_game_data();
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--track", "testfield", "--nosound", "--width", "160", "--height", "120"};
    ASSERT_EQ(game_start(8, const_cast<char **>(args)), -1);
    menu_screen = MENU_NONE;
    game_loop.view = VIEW_FREE;
    free_camera_position[0] = -20000;  // far outside the field, looking straight down
    free_camera_position[1] = 500;
    free_camera_position[2] = -20000;
    free_camera_pitch = -1.5f;
    // The frame is driven by hand, not through game_view_read, because the magenta fill has to go
    // between the frame's beginning and the view's drawing.
    frame_info *f = vorn_gl_begin_frame(game_window);
    ASSERT_NE(f, nullptr);
    screen_width = f->width;
    screen_height = f->height;
    // The clear colour is kept and put back, or a clear done by the view itself would paint
    // magenta and look like a leftover.
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(1, 0, 1, 1);  // what an old frame left
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    scene_set_projection((float)f->width, (float)f->height);
    frame_view_draw(&game_loop);
    std::vector<unsigned char> px((size_t)f->width * f->height * 3);
    glReadPixels(0, 0, f->width, f->height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    vorn_gl_end_frame(game_window);
    int stale = 0;
    // Each comparison chain adds 0 or 1, so a single magenta pixel that the view did not paint
    // over fails the test.
    for (size_t i = 0; i < px.size(); i += 3)
        stale += px[i] > 240 && px[i + 1] < 16 && px[i + 2] > 240;
    EXPECT_EQ(stale, 0);
    game_stop();
}

static void unit(float v[3])
{
    // A zero vector has no direction and would divide by zero here, so callers must pass one with
    // a length.
    float l = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; k++)
        v[k] /= l;
}

// Row-by-row orientation whose camera looks along forward, upright.
static void look_along(const float forward[3], float m[9])
{
    float back[3] = {-forward[0], -forward[1], -forward[2]}, right[3] = {-back[2], 0, back[0]};
    unit(back);
    unit(right);
    // back and right are perpendicular and of unit length by now, so their cross product needs no
    // scaling.
    float up[3] = {back[1] * right[2] - back[2] * right[1], back[2] * right[0] - back[0] * right[2],
                   back[0] * right[1] - back[1] * right[0]};
    // The axes become the columns of the matrix, so m[k * 3] is component k of the first axis and
    // m[k * 3 + 1] of the second.
    for (int r = 0; r < 3; r++) {
        m[r * 3 + 0] = right[r];
        m[r * 3 + 1] = up[r];
        m[r * 3 + 2] = back[r];
    }
}

TEST(game_frames, rabbithills_sun_shows_its_lens_flare_when_the_setting_allows)
{
    test_use_game_data();
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--track", "rabbithill", "--nosound", "--width", "320", "--height", "240"};
    ASSERT_EQ(game_start(8, const_cast<char **>(args)), -1);
    ASSERT_EQ(lens_flares.count, 1);
    lens_flare *flare = (lens_flare *)lens_flares.data;
    EXPECT_EQ(flare->at_infinity, 1);
    EXPECT_GE(flare->element_count, 2);
    // A little beside the sun, high over the hill, so that the flare's mirror lands in the sky.
    float sun[3] = {flare->position[0], flare->position[1], flare->position[2]}, forward[3], m[9];
    unit(sun);
    look_along(sun, m);
    // Stepping back along the first two axes turns the camera away from the sun, which then lies
    // on the positive side of both, as the screen position checks expect.
    for (int k = 0; k < 3; k++)
        forward[k] = sun[k] - 0.3f * m[k * 3] - 0.2f * m[k * 3 + 1];
    look_along(forward, m);
    const float eye[3] = {0, 600, 0};
    // The picture without the flare comes first as the reference; the setting is the one thing
    // changed between the two draws.
    cfg_lens_flare.current = 0;
    std::vector<unsigned char> without = scene_view_read(eye, m, 320, 240);
    EXPECT_EQ(flare->visibility, 0.0f);
    cfg_lens_flare.current = 1;
    std::vector<unsigned char> with = scene_view_read(eye, m, 320, 240);
    ASSERT_EQ(with.size(), without.size());
    EXPECT_GT(flare->visibility, 0.5f);
    float sx = flare->screen_position[0], sy = flare->screen_position[1];
    EXPECT_GT(sx, 0.1f);
    EXPECT_GT(sy, 0.1f);
    // The flare only adds light, and enough of it to see.
    long added = 0;
    int darker = 0;
    // Compares byte by byte. A drop of up to 2 is let pass as rounding: 101 against 103 is fine,
    // 100 is darker. The 230400 bytes must gain over 100000 in all, under half a level each on
    // average.
    for (size_t i = 0; i < with.size(); i++) {
        added += with[i] - without[i];
        darker += with[i] + 2 < without[i];
    }
    EXPECT_EQ(darker, 0);
    EXPECT_GT(added, 100000L);
    game_stop();
}
