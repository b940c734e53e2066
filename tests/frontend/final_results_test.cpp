// tests/frontend/final_results_test.cpp: once the results are final nothing in them changes
// until the next race: a player who sat out a race of computer riders and rides across the
// finish after the 60 s rule ended it stays "DNF" on screen, in results.txt and in the replay.
#include "../race/race_world.h"
#include "tests/frontend/demo_fixture.h"
#include "frontend/overlay_text.h"
#include "bike/bike_build.h"
#include "core/search_path.h"
#include "race/race_progress.h"
#include "track/lap_structure.h"
#include "tests/test_env.h"
#include <gtest/gtest.h>
#include <string>

namespace {

std::string rows_text(void)
{
    static hud_result_row rows[MAX_RIDERS];
    int n = hud_result_rows(rows);
    std::string t;
    for (int i = 0; i < n; i++)
        t += std::to_string(rows[i].slot) + " " + rows[i].number + " " + rows[i].lap + " " + rows[i].gap + " " +
             rows[i].best + " " + rows[i].best_lap + "\n";
    return t;
}

// Every slot's crossings, finished flag and the final order.
std::string progress_text(void)
{
    std::string t;
    for (int slot = 0; slot < MAX_RIDERS; slot++) {
        const bike *b = bike_slots[slot];
        if (!b)
            continue;
        t += std::to_string(slot) + (b->finished ? " finished" : " out");
        for (int k = 0; k < bike_gate_count(b); k++)
            t += " " + std::to_string(bike_gate_tick(b, k));
        t += "\n";
    }
    for (int i = 0; i < final_standings_count; i++)
        t += std::to_string(final_standings[i].slot) + ":" + std::to_string(final_standings[i].crossings) + "@" +
             std::to_string(final_standings[i].newest_tick) + " ";
    return t;
}

// The rider is put just beyond each gate it has still to pass in the first lap, the finish
// last, and ridden a few ticks there each time.
void cross_to_the_finish(bike *b)
{
    for (int n = bike_gate_count(b); n < first_lap_gates; n++) {
        const timing_gate *g = lap_gate_of_crossing(n);
        ASSERT_NE(g, nullptr);
        vec3 p = body_position(b->front_wheel.body);
        bike_translate(b, g->position[0] + 2.0f * g->direction[0] - p.x, 0.0f,
                       g->position[2] + 2.0f * g->direction[2] - p.z);
        for (int t = 0; t < 4; t++) {
            bike_set_throttle(b, 1.0f);
            race_step();
        }
    }
}

}  // namespace

struct final_results : race_world {};

TEST_F(final_results, a_rider_who_did_not_finish_stays_so_on_screen_in_the_file_and_in_the_replay)
{
    int lineup[MAX_RIDERS] = {SLOT_HUMAN, SLOT_ROBOT_NUMBER + 42, SLOT_ROBOT_NUMBER + 65, SLOT_ROBOT_NUMBER + 20};
    race_tick = 0;
    ASSERT_NE(race_reset(lineup, 0, 1, 0, 1, 2), 0);
    while (!results_final && race_tick < race_start_tick + 200 * 128) {
        bike_set_front_brake(bike_slots[0], 1.0f);
        bike_set_rear_brake(bike_slots[0], 1.0f);
        race_step();
    }
    ASSERT_EQ(results_final, 1);
    const std::string results = std::string(search_path_user_folder()) + "results.txt";
    std::string file = test_read_file(results), table = rows_text(), progress = progress_text();
    ASSERT_EQ(final_standings[3].slot, 0);
    ASSERT_NE(table.find("0 " + std::string(bike_get_number(bike_slots[0])) + " L0 DNF"), std::string::npos) << table;
    ASSERT_NE(file.find("|        DNF |"), std::string::npos) << file;

    cross_to_the_finish(bike_slots[0]);
    for (int t = 0; t < 5 * 128; t++) {  // and holds the throttle on
        bike_set_throttle(bike_slots[0], 1.0f);
        race_step();
    }
    EXPECT_EQ(rows_text(), table);
    EXPECT_EQ(progress_text(), progress);
    EXPECT_EQ(test_read_file(results), file);

    // The replay of that race ends with the same table, and the player's rider, moved over
    // the finish there, changes nothing either.
    const std::string demo = std::string(search_path_user_folder()) + "demos/default.qvdemo";
    test_write_file(demo, demo_with_roster_lines(test_read_file(demo), 4, 0));
    ASSERT_NE(race_reset(lineup_of({}), 1, 0, 0, 1, 2), 0);
    ASSERT_NE(demo_play_file, nullptr);
    while (!results_final && race_tick < race_start_tick + 200 * 128)
        race_step();
    ASSERT_EQ(results_final, 1);
    EXPECT_EQ(rows_text(), table);
    std::string replayed = progress_text();
    cross_to_the_finish(bike_slots[0]);
    for (int t = 0; t < 128; t++)
        race_step();
    EXPECT_EQ(rows_text(), table);
    EXPECT_EQ(progress_text(), replayed);
    EXPECT_EQ(test_read_file(results), file);
}
