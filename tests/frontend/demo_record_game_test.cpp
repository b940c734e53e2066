// tests/frontend/demo_record_game_test.cpp: a race started from New Race with "Record Demo" on,
// ridden to its final results: its demo is then whole, under its name, and Playback Race
// lists it, while the race runs on behind the menu.
#include "frontend/frame_loop.h"
#include "frontend/menu.h"
#include "frontend/menu_pages.h"
#include "frontend/menus_race.h"
#include "frontend/race_lists.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "core/search_path.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/race_reset.h"
#include "race/race_progress.h"
#include "race/rider_frame.h"
#include "tests/frontend/game_keys.h"
#include "tests/display_fixture.h"
#include "tests/test_env.h"
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

static long file_size(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

TEST(demo_record_game, the_demo_of_a_race_just_ended_is_whole_saved_and_listed)
{
    SKIP_WITHOUT_DISPLAY();
    test_use_game_data();
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--track", "testfield", "--nosound", "--width", "320", "--height", "240"};
    ASSERT_EQ(game_start(8, const_cast<char **>(args)), -1);
    const std::string demos = std::string(search_path_user_folder()) + "demos/";
    std::remove((demos + "default.qvdemo").c_str());  // a fresh user folder: nothing to list
    int gates[GATE_CHOICES];
    for (int i = 0; i < GATE_CHOICES; i++) {
        gates[i] = gate_slot_choices[i].current;
        gate_slot_choices[i].current = i < 3 ? SLOT_ROBOT : SLOT_EMPTY;
    }
    double laps = cfg_laps.value, minutes = cfg_minutes.value;
    int record = cfg_record.current;
    cfg_laps.value = 1;
    cfg_minutes.value = 0;
    cfg_record.current = 0;
    menu_open(MENU_MAIN);
    menu_item = 0;
    game_press(SDL_SCANCODE_RETURN);  // "New Race"
    ASSERT_EQ(menu_screen, MENU_NEW_RACE);
    for (int i = 0; i < 3; i++)
        game_press(SDL_SCANCODE_DOWN);
    ASSERT_EQ(menu_item, 3);  // "Record Demo"
    game_press(SDL_SCANCODE_RIGHT);
    ASSERT_EQ(cfg_record.current, 1);
    game_press(SDL_SCANCODE_UP);
    game_press(SDL_SCANCODE_UP);
    game_press(SDL_SCANCODE_RETURN);  // "Start"
    ASSERT_EQ(menu_screen, MENU_NONE);
    ASSERT_NE(demo_record_file, nullptr);

    // The race to its final results, on the test's clock.
    while (!results_final && race_tick < 128 * 300)
        race_step();
    ASSERT_EQ(results_final, 1);
    int over = race_tick;
    // Whole and in place now: a crash from here on keeps it.
    EXPECT_EQ(demo_record_file, nullptr);
    EXPECT_EQ(file_size(demos + "default.qvdemo.tmp"), -1);
    long size = file_size(demos + "default.qvdemo");
    ASSERT_GT(size, 0);
    std::string bytes = test_read_file(demos + "default.qvdemo");
    size_t header = 0;
    for (int lines = 0; lines < 2 + 2 * 3; lines++)
        header = bytes.find('\n', header) + 1;
    ASSERT_EQ(bytes.rfind("QV05 3 ", 0), 0u);
    EXPECT_EQ(bytes.size() - header, (size_t)(over + 1) * 3 * RIDER_FRAME_BYTES);
    // The finished race runs on behind the menu; the demo stays as it was.
    for (int i = 0; i < 256; i++)
        race_step();
    EXPECT_EQ(file_size(demos + "default.qvdemo"), size);

    game_press(SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(menu_screen, MENU_MAIN);
    game_press(SDL_SCANCODE_DOWN);
    game_press(SDL_SCANCODE_RETURN);  // "Playback Race"
    ASSERT_EQ(menu_screen, MENU_PLAYBACK);
    int listed = 0;
    for (int i = 0; i < MENU_ROWS; i++)
        listed += playback_rows[i].label && strcmp(playback_rows[i].label, "default") == 0;
    EXPECT_EQ(listed, 1) << "the race just ridden is not listed";
    for (int i = 0; i < GATE_CHOICES; i++)
        gate_slot_choices[i].current = gates[i];
    cfg_laps.value = laps;
    cfg_minutes.value = minutes;
    cfg_record.current = record;
    game_stop();
    std::remove((demos + "default.qvdemo").c_str());
}
