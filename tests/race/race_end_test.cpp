// tests/race/race_end_test.cpp: when a race that a rider does not finish is over, and how its
// unfinished riders are classified: from riders made of their crossings, then a whole race of
// computer riders that the player sits out, on both tracks.
#include "race_world.h"
#include "race_fixture.h"
#include "race/race_progress.h"
#include "race/series.h"
#include "core/search_path.h"
#include "series_fixture.h"
#include "track/track.h"
#include "tests/test_env.h"
#include <gtest/gtest.h>
#include <string>

static int online_now;
static int fake_online(void) { return online_now; }
static int fake_local_slot(void) { return 0; }
static int fake_start_position(void) { return 0; }
static int fake_start_delay(int *) { return 0; }
static const char *fake_track(void) { return "testfield"; }
static int fake_rider(int, rider_look *) { return 0; }

static void set_online(int online)
{
    static const race_net_queries queries = {fake_online, fake_local_slot, fake_start_position,
                                             fake_start_delay, fake_track, fake_rider};
    online_now = online;
    race_set_net_queries(&queries);
}

// Slot 0 is the player; slots 1 and 2 finish the three laps at 120 and 121 s.
static bike *field_with_player(const std::vector<double> &player, int others_control)
{
    fixture_four_gate_lap();
    set_online(0);
    for (int slot : {1, 2}) {
        fixture_rider(slot, fixture_even(12, 9.0 + slot, 10));
        slot_control[slot] = others_control;
    }
    bike *b = fixture_rider(0, player, "1");
    slot_control[0] = CONTROL_LOCAL;
    return b;
}

TEST(race_end, a_rider_without_a_gate_for_a_minute_no_longer_holds_the_race)
{
    struct {
        const char *what;
        int others, online;
        double tick_seconds;  // race_tick when the race is looked at
        int player_crossings, over;
    } cases[] = {
        {"59 s after its last gate", CONTROL_ROBOT, 0, 149.0, 9, 0},
        {"60 s after its last gate", CONTROL_ROBOT, 0, 150.0, 9, 1},
        {"60 s after the drop without a gate", CONTROL_ROBOT, 0, 150.0, 0, 1},
        {"still riding its laps", CONTROL_ROBOT, 0, 400.0, 10, 0},
        {"practice: no computer riders", CONTROL_LOCAL, 0, 400.0, 9, 0},
        // Online the end is judged 3 s late, on what every client has heard by then.
        {"online, 62.9 s after its last gate", CONTROL_EXTERNAL, 1, 152.9, 9, 0},
        {"online, 63 s after its last gate", CONTROL_EXTERNAL, 1, 153.0, 9, 1},
    };
    for (auto &c : cases) {
        std::vector<double> player = fixture_even(c.player_crossings, 10, 10);
        if (c.player_crossings == 10) {  // its last two gates at 300 and 350 s
            player = fixture_even(8, 10, 10);
            player.insert(player.end(), {300, 350});
        }
        field_with_player(player, c.others);
        set_online(c.online);
        race_tick = secs(125);
        race_update_standings();  // the others have finished
        ASSERT_TRUE(bike_slots[1]->finished && bike_slots[2]->finished) << c.what;
        race_tick = secs(c.tick_seconds);
        race_end_if_only_stalled_left();
        EXPECT_EQ(results_final, c.over) << c.what;
    }
    race_set_net_queries(nullptr);
}

TEST(race_end, with_nobody_finished_a_standing_field_waits)
{
    fixture_four_gate_lap();
    for (int slot : {0, 1, 2}) {
        fixture_rider(slot, fixture_even(5, 10.0 + slot, 10));
        slot_control[slot] = slot == 0 ? CONTROL_LOCAL : CONTROL_ROBOT;
    }
    race_tick = secs(500);
    race_end_if_only_stalled_left();
    race_update_standings();
    EXPECT_EQ(results_final, 0);
}

// The leader finishes at 120 s, a lapped rider at 135 s on its second lap; the player stopped
// on its third lap (more crossings than the lapped finisher), a computer rider on its first.
static void field_with_unfinished_riders(void)
{
    field_with_player(fixture_even(10, 10, 10), CONTROL_ROBOT);
    bike_slots[2] = nullptr;
    fixture_rider(3, fixture_even(8, 30, 15), "5");
    fixture_rider(4, {12, 25, 40}, "9");
    slot_control[3] = slot_control[4] = CONTROL_ROBOT;
}

TEST(race_end, unfinished_riders_are_classified_behind_the_finishers_by_laps_and_gates)
{
    field_with_unfinished_riders();
    race_tick = secs(136);
    race_update_standings();
    EXPECT_EQ(results_final, 0);  // the player's last gate was 36 s ago
    race_tick = secs(160);
    race_end_if_only_stalled_left();
    ASSERT_EQ(results_final, 1);
    int want[] = {1, 3, 0, 4};
    ASSERT_EQ(final_standings_count, 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(final_standings[i].slot, want[i]) << i;
    EXPECT_EQ(bike_slots[0]->finished, 0);
    EXPECT_EQ(bike_slots[4]->finished, 0);
}

TEST(race_end, the_results_file_marks_who_did_not_finish_and_who_has_no_timed_lap)
{
    field_with_unfinished_riders();
    current_track = "testfield";
    race_tick = secs(136);
    race_update_standings();
    race_tick = secs(160);
    race_end_if_only_stalled_left();
    ASSERT_EQ(results_final, 1);
    std::string text = test_read_file(std::string(search_path_user_folder()) + "results.txt");
    size_t rows = text.find(" No. |");
    ASSERT_NE(rows, std::string::npos) << text;
    rows = text.find("\r\n", rows) + 2;
    // The finishers' rows as they always were; the others behind them, each with its crossings.
    std::string want = "   7 | crf250(2009) |    3 |   2:00.000 |    2 |   0:40.000\r\n"
                       "   5 | crf250(2009) |    2 |   2:15.000 |    2 |   1:00.000\r\n"
                       "   1 | crf250(2009) |    2 |        DNF |    2 |   0:40.000\r\n"
                       "   9 | crf250(2009) |    0 |        DNF |    0 |          -\r\n\r\n";
    EXPECT_EQ(text.substr(rows, want.size()), want) << text;
    EXPECT_NE(text.find("\r\n10\r\n  10.000   20.000   30.000   40.000\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n3\r\n  12.000   25.000   40.000\r\n"), std::string::npos) << text;
}

// The player stands on the grid among three computer riders of a series event; the race is
// over a minute after the drop (or when the last of them finishes, if later), the player last
// in the results file and in the event's places.
struct race_end_ridden : race_world {};

TEST_F(race_end_ridden, a_standing_player_does_not_hold_a_race_of_computer_riders)
{
    static series_event events[1];
    static series cup;
    for (const char *track : {"testfield", "rabbithill"}) {
        race_chosen_track = track;
        int lineup[MAX_RIDERS] = {SLOT_HUMAN, SLOT_ROBOT_NUMBER + 42, SLOT_ROBOT_NUMBER + 65, SLOT_ROBOT_NUMBER + 20};
        race_tick = 0;
        ASSERT_NE(race_reset(lineup, 0, 0, 0, 1, 2), 0) << track;
        series_fixture(&cup, events, 1, 3);
        cup.opponent_numbers[0] = 42;
        cup.opponent_numbers[1] = 65;
        cup.opponent_numbers[2] = 20;
        cup.standings_path = (char *)"@cup.series_standings";
        series_list = &cup;
        series_count = 1;
        series_active = series_event_active = 0;
        int last_finish = 0;
        while (!results_final && race_tick < race_start_tick + 200 * 128) {
            bike_set_front_brake(bike_slots[0], 1.0f);
            bike_set_rear_brake(bike_slots[0], 1.0f);
            race_step();
            for (int slot = 1; slot < 4; slot++)
                if (bike_slots[slot]->finished && bike_gate_tick(bike_slots[slot], bike_slots[slot]->gate_count - 1) > last_finish)
                    last_finish = bike_gate_tick(bike_slots[slot], bike_slots[slot]->gate_count - 1);
        }
        ASSERT_EQ(results_final, 1) << track;
        EXPECT_EQ(bike_slots[0]->gate_count, 0) << track;
        int ended = race_tick - 1;  // the tick that made the classification
        int rule = race_start_tick + RACE_STALLED_TICKS;
        EXPECT_EQ(ended, last_finish > rule ? last_finish : rule) << track;
        ASSERT_EQ(final_standings_count, 4) << track;
        EXPECT_EQ(final_standings[3].slot, 0) << track;
        std::string text = test_read_file(std::string(search_path_user_folder()) + "results.txt");
        EXPECT_NE(text.find("\r\n   1 | crf250(2009) |    0 |        DNF |    0 |          -\r\n\r\n"),
                  std::string::npos) << text;
        // A 1-lap race has no timed lap: no rider shows a best time.
        int untimed = 0;
        for (size_t at = text.find("|    0 |          -\r\n"); at != std::string::npos;
             at = text.find("|    0 |          -\r\n", at + 1))
            untimed++;
        EXPECT_EQ(untimed, 4) << text;
        EXPECT_EQ(cup.completed, 1) << track;
        EXPECT_EQ(events[0].positions[3], 3) << track;  // the player's place: fourth
        std::string places = test_read_file(std::string(search_path_user_folder()) + "cup.series_standings");
        EXPECT_EQ(places.substr(places.size() - 3), "4 \n") << places;
    }
    series_list = nullptr;
    series_count = 0;
}
