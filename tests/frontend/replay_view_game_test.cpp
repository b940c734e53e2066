// tests/frontend/replay_view_game_test.cpp: a replay, chosen on Playback Race or named on the
// command line, starts on the rider the player rode, though the player now wears the number
// of a computer rider of that race.
#include "frontend/frame_loop.h"
#include "frontend/menu.h"
#include "frontend/menu_pages.h"
#include "frontend/menus_race.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "bike/bike.h"
#include "core/search_path.h"
#include "race/demo.h"
#include "race/race.h"
#include "race/race_reset.h"
#include "race/robot_roster.h"
#include "tests/frontend/demo_fixture.h"
#include "tests/frontend/game_keys.h"
#include "tests/display_fixture.h"
#include "tests/test_env.h"
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

static const int PLAYER_SLOT = 2;

TEST(replay_view_game, a_replay_starts_on_the_rider_the_player_rode)
{
    SKIP_WITHOUT_DISPLAY();
    test_use_game_data();
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--track", "testfield", "--nosound", "--width", "320", "--height", "240", nullptr};
    ASSERT_EQ(game_start(8, const_cast<char **>(args)), -1);
    std::string number = cfg_number.text;
    int mode = cfg_playback_mode.current;
    // Two computer riders, then the player wearing 999.
    menu_text_set(&cfg_number, "999");
    int lineup[MAX_RIDERS];
    for (int &k : lineup)
        k = SLOT_EMPTY;
    lineup[0] = lineup[1] = SLOT_ROBOT;
    lineup[PLAYER_SLOT] = SLOT_HUMAN;
    ASSERT_EQ(race_reset(lineup, 0, 1, 0, 1, 0), 1);
    for (int i = 0; i < 64; i++)
        race_step();
    demo_record_stop();
    const std::string demos = std::string(search_path_user_folder()) + "demos/";
    // The computer riders' lines as their roster rows give them: in a process that drew in
    // another window before, the skins a bike reports can be that window's.
    test_write_file(demos + "mine.qvdemo", demo_with_roster_lines(test_read_file(demos + "default.qvdemo"), 3, PLAYER_SLOT));
    std::remove((demos + "default.qvdemo").c_str());
    // The player now wears the number the first computer rider wore.
    std::string worn = bike_get_number(bike_slots[0]);
    menu_text_set(&cfg_number, worn.c_str());

    menu_open(MENU_MAIN);
    menu_item = 0;
    game_press(SDL_SCANCODE_DOWN);
    game_press(SDL_SCANCODE_RETURN);  // "Playback Race"
    ASSERT_EQ(menu_screen, MENU_PLAYBACK);
    cfg_playback_mode.current = 0;  // "Playback Only"
    int row = -1;
    for (int i = 0; i < MENU_ROWS; i++)
        if (playback_rows[i].label && strcmp(playback_rows[i].label, "mine") == 0)
            row = i;
    ASSERT_GE(row, 0);
    menu_item = 3 + row;
    game_press(SDL_SCANCODE_RETURN);
    ASSERT_EQ(menu_screen, MENU_NONE);
    ASSERT_NE(bike_slots[viewed_slot], nullptr);
    EXPECT_EQ(viewed_slot, PLAYER_SLOT);
    EXPECT_STREQ(bike_get_number(bike_slots[viewed_slot]), "999");
    game_stop();

    // Named on the command line, with the number saved at the stop.
    std::string path = demos + "mine.qvdemo";
    args[8] = path.c_str();
    ASSERT_EQ(game_start(9, const_cast<char **>(args)), -1);
    EXPECT_STREQ(cfg_number.text, worn.c_str());
    ASSERT_NE(demo_play_file, nullptr);
    ASSERT_NE(bike_slots[viewed_slot], nullptr);
    EXPECT_EQ(viewed_slot, PLAYER_SLOT);
    EXPECT_STREQ(bike_get_number(bike_slots[viewed_slot]), "999");
    menu_text_set(&cfg_number, number.c_str());
    cfg_playback_mode.current = mode;
    game_stop();
    std::remove(path.c_str());
}
