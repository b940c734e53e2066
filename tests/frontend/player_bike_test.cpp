// tests/frontend/player_bike_test.cpp: the Bike Setup choices saved in "@config" ride every
// race the player starts.
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "bike/bike.h"
#include "core/search_path.h"
#include "race/race.h"
#include "race/race_reset.h"
#include "tests/test_env.h"
#include <gtest/gtest.h>
#include <string>

// Starts the game from a written configuration, resets races with the player in different slots,
// and reads the bike built there to see that model, number and the four textures came through. The
// configuration has to be on disk before game_start, since the later checks compare against its
// values. The last reset passes no lineup and expects the same bike in slot 0.
static int *lineup_human_at(int slot)
{
    // Static, so the returned pointer stays valid for race_reset; each call clears the entries
    // left by the call before.
    static int lineup[MAX_RIDERS];
    for (int &kind : lineup)
        kind = SLOT_EMPTY;
    lineup[slot] = SLOT_HUMAN;
    lineup[slot + 1] = SLOT_ROBOT;
    return lineup;
}

TEST(player_bike, the_configured_bike_number_and_looks_reach_the_players_slot)
{
    test_use_game_data();
    test_write_file(std::string(search_path_user_folder()) + "config",
                    "bike=cr125\nnumber=42\nname=Ada Quick\nrider_texture=alt2\nhead_texture=alt1\n"
                    "bike_texture=alt1\nwheel_texture=alt1\n");
    cfg_video_mode.current = 1;
    const char *args[] = {"qorvane", "--track", "testfield", "--nosound", "--width", "160", "--height", "120"};
    ASSERT_EQ(game_start(8, const_cast<char **>(args)), -1);
    // The first slot and a late one; the robot takes slot + 1, so 19 also fills 20.
    for (int slot : {0, 19}) {
        ASSERT_NE(race_reset(lineup_human_at(slot), 0, 0, 0, 3, 0), 0);
        const bike *b = bike_slots[slot];
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(slot_control[slot], CONTROL_LOCAL);
        EXPECT_STREQ(bike_get_model_name(b), "cr125");
        EXPECT_STREQ(bike_get_number(b), "42");
        // The saved word is only the suffix: alt2 becomes "@rider_body-alt2.png", while the bike's
        // picture takes the model name as its prefix.
        EXPECT_STREQ(bike_get_rider_texture_name(b), "@rider_body-alt2.png");
        EXPECT_STREQ(bike_get_head_texture_name(b), "@rider_head-alt1.png");
        EXPECT_STREQ(bike_get_bike_texture_name(b), "@cr125-alt1.png");
        EXPECT_STREQ(bike_get_wheel_texture_name(b), "@wheels-alt1.png");
        // The computer rider keeps its own roster number.
        ASSERT_NE(bike_slots[slot + 1], nullptr);
        EXPECT_STRNE(bike_get_number(bike_slots[slot + 1]), "42");
    }
    // A time trial is the player's too.
    ASSERT_NE(race_reset(nullptr, 0, 0, 0, 1000, 0), 0);
    ASSERT_NE(bike_slots[0], nullptr);
    EXPECT_STREQ(bike_get_number(bike_slots[0]), "42");
    EXPECT_STREQ(bike_get_model_name(bike_slots[0]), "cr125");
    game_stop();
}
