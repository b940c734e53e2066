// tests/race/demo_player_test.cpp: which rider of a demo the player rode, told from its header
// alone, and computer riders that never wear the player's number.
#include "race_world.h"
#include "race/demo.h"
#include "race/race_progress.h"
#include "race/rider_frame.h"
#include "race/robot_roster.h"
#include "bike/bike.h"
#include "core/search_path.h"
#include "tests/test_env.h"
#include <cstring>
#include <string>
#include <vector>

// A computer rider's header lines, as a recording writes them from its roster row.
static std::string robot_lines(const char *number)
{
    for (const robot_entry &row : robot_roster)
        if (strcmp(row.number, number) == 0) {
            auto text = [](const char *s) { return std::string(s ? s : ""); };
            return std::string(race_renamed_model(row.model)) + "|" + text(row.gear_skin) + "|" +
                   text(row.bike_skin) + "|" + text(row.wheel_skin) + "|" + text(row.helmet_skin) + "\n" +
                   number + "\n";
        }
    return "";
}

static std::string human_lines(const char *number) { return std::string("crf250(2009)||||\n") + number + "\n"; }

TEST(demo_player, the_player_is_the_rider_who_is_no_computer_rider_whatever_the_numbers)
{
    test_use_game_data();  // as the race tests after it in this process want the search folders
    struct {
        const char *what;
        std::vector<std::string> riders;
        const char *number_now;
        int player, computers;
    } cases[] = {
        {"an older demo: a computer rider wore the player's number before the player",
         {robot_lines("68"), human_lines("68"), robot_lines("40")}, "68", 1, 1},
        {"the player wears another number now, one a computer rider wore",
         {robot_lines("45"), human_lines("999"), robot_lines("68")}, "68", 1, 1},
        {"the player in the first slot", {human_lines("7"), robot_lines("20")}, "7", 0, 1},
        {"computer riders only", {robot_lines("40"), robot_lines("41")}, "40", -1, 1},
        {"a rider on a roster bike in other skins is no computer rider",
         {robot_lines("42"), "crf250(2008)|@rider_body-alt3.png|||\n42\n"}, "1", 1, 1},
        {"of two players online, the one wearing the number", {human_lines("7"), human_lines("12")}, "12", 1, 0},
        {"of two players online, the first without it", {human_lines("7"), human_lines("12")}, "5", 0, 0},
    };
    for (auto &c : cases) {
        std::string body = "QV05 " + std::to_string(c.riders.size()) + " 0 1 1700\ntestfield\n";
        for (const std::string &r : c.riders)
            body += r;
        body += std::string(c.riders.size() * RIDER_FRAME_BYTES, '\0');
        test_write_file(std::string(search_path_user_folder()) + "demos/riders.qvdemo", body);
        ASSERT_EQ(demo_play_open("@demos/riders.qvdemo"), 1) << c.what;
        EXPECT_EQ(demo_player_rider(c.number_now), c.player) << c.what;
        int computers = 0;
        for (size_t i = 0; i < c.riders.size(); i++)
            computers += demo_slot_info[i].computer;
        EXPECT_EQ(computers > 0, c.computers) << c.what;
        demo_play_close();
    }
}

struct demo_player_race : race_world {
    rider_look saved = race_player_look;
    void TearDown() override
    {
        race_player_look = saved;
        demo_play_close();
        race_world::TearDown();
    }
};

TEST_F(demo_player_race, computer_riders_never_wear_the_players_number)
{
    struct {
        const char *number;
        int kind;
    } cases[] = {
        {"68", SLOT_ROBOT}, {"20", SLOT_ROBOT}, {"99", SLOT_ROBOT}, {"42", SLOT_ROBOT_4STROKE}, {"36", SLOT_ROBOT_2STROKE},
    };
    for (auto &c : cases) {
        race_player_look.number = c.number;
        int seen = 0;
        for (int seed = 0; seed < 6; seed++) {
            int lineup[MAX_RIDERS];
            for (int &k : lineup)
                k = c.kind;
            lineup[17] = SLOT_HUMAN;
            race_tick = seed * 7919;  // the roster's shuffle
            ASSERT_NE(race_reset(lineup, 0, 1, 0, 1, 0), 0);
            for (int slot = 0; slot < MAX_RIDERS; slot++) {
                ASSERT_NE(bike_slots[slot], nullptr) << slot;
                int same = strcmp(bike_get_number(bike_slots[slot]), c.number) == 0;
                seen += same;
                if (slot != 17) {
                    EXPECT_FALSE(same) << c.number << " seed " << seed << " slot " << slot;
                }
            }
            // Its demo names every computer rider as one, and the player as none.
            demo_record_stop();
            ASSERT_EQ(demo_play_open(nullptr), 1);
            for (int i = 0; i < MAX_RIDERS; i++)
                EXPECT_EQ(demo_slot_info[i].computer, i != 17) << demo_slot_info[i].number << " " << i;
            demo_play_close();
        }
        EXPECT_EQ(seen, 6) << c.number;
    }
}

TEST_F(demo_player_race, a_recorded_race_names_its_player_among_its_computer_riders)
{
    race_player_look.number = "57";
    int lineup[MAX_RIDERS];
    for (int &k : lineup)
        k = SLOT_EMPTY;
    lineup[1] = lineup[2] = lineup[5] = lineup[30] = SLOT_ROBOT;
    lineup[2] = SLOT_ROBOT_2STROKE;
    lineup[5] = SLOT_ROBOT_4STROKE;
    lineup[9] = SLOT_HUMAN;
    ASSERT_NE(race_reset(lineup, 0, 1, 0, 1, 0), 0);
    for (int t = 0; t < 64; t++)
        race_step();
    demo_record_stop();
    ASSERT_NE(race_reset(lineup_of({}), 1, 0, 0, 1, 0), 0);
    ASSERT_EQ(demo_header_riders, 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(demo_slot_info[i].computer, i != 3) << i;  // the player rode slot 9: the fourth
    EXPECT_EQ(demo_player_rider("1"), 3);
    EXPECT_EQ(demo_rider_slot(3), 3);
    EXPECT_STREQ(bike_get_number(bike_slots[demo_rider_slot(3)]), "57");
    EXPECT_EQ(demo_has_computer_rider(), 1);
}
