// tests/frontend/game_frames_test.cpp: the game started on testfield draws the world: the
// frames read back show sky above and ground below, from every camera.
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
#include "track/track.h"
#include "tests/test_env.h"
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct frame_counts {
    int sky;     // bluish: blue above red
    int ground;  // not bluish and not black
    int black;
};

// The drawn frame, read back before the swap, top row first; raw keeps the bottom-up rows.
static std::vector<unsigned char> view_read(int *w, int *h, std::vector<unsigned char> *raw, int with_menu = 0)
{
    frame_info *f = vorn_gl_begin_frame(game_window);
    if (!f)
        return {};
    screen_width = *w = f->width;
    screen_height = *h = f->height;
    scene_set_projection((float)*w, (float)*h);
    frame_view_draw(&game_loop);
    if (with_menu)
        menu_draw();
    std::vector<unsigned char> rows((size_t)*w * *h * 3), flipped(rows.size());
    glReadPixels(0, 0, *w, *h, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    vorn_gl_end_frame(game_window);
    *raw = rows;
    for (int y = 0; y < *h; y++)
        memcpy(&flipped[(size_t)y * *w * 3], &rows[(size_t)(*h - 1 - y) * *w * 3], (size_t)*w * 3);
    return flipped;
}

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
    cfg_video_mode.current = 1;  // windowed, as the configuration would say
    const char *args[] = {"qorvane", "--track", "testfield", "--nosound", "--width", "320", "--height", "240", "--lock-fps", "128"};
    ASSERT_EQ(game_start(10, const_cast<char **>(args)), -1);
    ASSERT_STREQ(current_track, "testfield");
    ASSERT_NE(bike_slots[viewed_slot], nullptr);
    menu_screen = MENU_NONE;
    for (int i = 0; i < 60; i++)
        ASSERT_EQ(frame_once(&game_loop), 1);
    EXPECT_GE(race_tick, 60);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    const char *shot_dir = getenv("QV_FRAME_SHOTS");  // to look at the frames by eye
    for (int view : {VIEW_CHASE, VIEW_FIRST_PERSON}) {
        game_loop.view = view;
        int w = 0, h = 0;
        std::vector<unsigned char> raw, px = view_read(&w, &h, &raw);
        ASSERT_EQ(w, 320);
        ASSERT_EQ(h, 240);
        if (shot_dir)
            png_write_rgb((std::string(shot_dir) + "/view" + std::to_string(view) + ".png").c_str(), raw.data(), w, h);
        frame_counts top = count_rows(px, w, 0, h / 6), bottom = count_rows(px, w, h - h / 6, h);
        EXPECT_GT(top.sky, w * (h / 6) / 2) << "view " << view;
        EXPECT_GT(bottom.ground, w * (h / 6) / 2) << "view " << view;
        EXPECT_LT(top.black + bottom.black, w * (h / 3) / 10) << "view " << view;
    }
    game_stop();
    EXPECT_EQ(game_window, nullptr);
    EXPECT_EQ(bike_slots[viewed_slot], nullptr);
    std::string config = test_read_file(std::string(search_path_user_folder()) + "config");
    EXPECT_NE(config.find("xres=320"), std::string::npos);  // the windowed size, saved at the end
}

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
    int tick = race_tick;
    for (int i = 0; i < 30; i++)
        ASSERT_EQ(frame_once(&game_loop), 1);
    EXPECT_EQ(race_tick, tick + 60);  // the menu does not hold a robot's race
    int w = 0, h = 0;
    std::vector<unsigned char> raw, px = view_read(&w, &h, &raw, 1);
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
    ASSERT_EQ(frame_once(&game_loop), 1);
    EXPECT_EQ(game_loop.view, VIEW_NO_TRACK);
    int w = 0, h = 0;
    std::vector<unsigned char> raw, px = view_read(&w, &h, &raw);
    shot("no_track.png", raw, w, h);
    frame_counts middle = count_rows(px, w, h / 2 - 10, h / 2 + 10), top = count_rows(px, w, 0, 10);
    EXPECT_LT(middle.black, w * 20 * 3 / 4);  // the title picture in the middle
    EXPECT_EQ(top.black, w * 10);             // black around it
    game_stop();
}
