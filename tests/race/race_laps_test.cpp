// tests/race/race_laps_test.cpp: riders driven through the gates of "testfield" by the race step.
#include "race_world.h"
#include "race/gate_driver.h"
#include "race/race_progress.h"
#include "core/search_path.h"
#include "tests/test_env.h"
#include "track/lap_structure.h"
#include "track/timing_gates.h"

struct race_laps : race_world {};

// Runs the race step with the gate driver on every human slot until the race is over.
static int ride_race(float pace, int max_seconds)
{
    for (int t = 0; t < max_seconds * 128 && !results_final; t++) {
        for (int s = 0; s < MAX_RIDERS; s++)
            if (bike_slots[s] && slot_control[s] == CONTROL_LOCAL)
                gate_driver_tick(bike_slots[s], pace);
        race_step();
    }
    return results_final;
}

TEST_F(race_laps, scripted_rider_rides_laps_through_the_gates_and_is_classified)
{
    ASSERT_NE(race_reset(lineup_of({SLOT_HUMAN}), 0, 0, 0, 2, 0), 0);
    ASSERT_GT(timing_gate_count, 0);
    ASSERT_TRUE(ride_race(0.5f, 240));
    bike *b = bike_slots[0];
    EXPECT_EQ(bike_lap_and_gate(b), 2);
    EXPECT_EQ(b->finished, 1);
    for (int i = 0; i < b->gate_count; i++)
        EXPECT_NE(bike_gate_tick(b, i), -1) << i;
    ASSERT_EQ(final_standings_count, 1);
    EXPECT_EQ(race_laps_of(final_standings[0].crossings), 2);
}

TEST_F(race_laps, time_trial_times_each_lap_and_keeps_the_first_as_the_fast_lap)
{
    std::string folder = std::string(search_path_user_folder()) + "testfield/";
    test_write_file(folder + "lastlap.qvdemo", std::string(3000, 'L'));
    ASSERT_NE(race_reset(nullptr, 0, 0, 0, 1000, 0), 0);
    // Each lap end starts the next lap at once: the count is back at one lap.
    int lap_ends = 0, last_count = bike_gate_count(bike_slots[0]);
    for (int t = 0; t < 200 * 128 && lap_ends < 2; t++) {
        gate_driver_tick(bike_slots[0], 0.5f);
        race_step();
        int count = bike_gate_count(bike_slots[0]);
        if (count == first_lap_gates && last_count != first_lap_gates) {
            lap_ends++;
            if (lap_ends == 1) {
                EXPECT_EQ(last_lap_ticks, 0);  // the run-up to the line is not a timed lap
                EXPECT_EQ(test_read_file(folder + "fastlap.qvdemo"), std::string(3000, 'L'));
            }
        }
        last_count = count;
    }
    ASSERT_EQ(lap_ends, 2);
    EXPECT_GT(last_lap_ticks, 10 * 128);
    EXPECT_EQ(best_lap_ticks, last_lap_ticks);
    EXPECT_EQ(bike_gate_count(bike_slots[0]), first_lap_gates);  // back on lap 1, just started
    // A complete lap before any ghost's: its recording is the fast lap now.
    EXPECT_EQ(test_read_file(folder + "fastlap.qvdemo").rfind("QV05 1 0 1000 ", 0), 0u);
}

TEST_F(race_laps, three_laps_of_rabbithill_end_with_a_readable_results_file)
{
    race_chosen_track = "rabbithill";
    ASSERT_NE(race_reset(lineup_of({SLOT_HUMAN}), 0, 0, 0, 3, 0), 0);
    ASSERT_TRUE(ride_race(0.8f, 900));
    std::string text = test_read_file(std::string(search_path_user_folder()) + "results.txt");
    EXPECT_EQ(text.rfind("Time=0.00|Laps=3|Track=rabbithill|Date=", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n No. |         Bike | Laps | Total Time | BLap |  Best Time\r\n"), std::string::npos);
    EXPECT_NE(text.find("   1 | crf250(2009) |    3 | "), std::string::npos) << text;
    char count[32];
    snprintf(count, sizeof count, "\r\n\r\n%d\r\n", bike_gate_count(bike_slots[0]));
    EXPECT_NE(text.find(count), std::string::npos);
    EXPECT_EQ(bike_gate_count(bike_slots[0]), first_lap_gates + 2 * lap_gates);
}

// Across a gate from the driver, or 0 before its crossing's gate is known.
static float across_gate(const bike *b, const timing_gate *g)
{
    vec3 at = body_position(b->bodies[BODY_FRAME]);
    float l = std::hypot(g->direction[0], g->direction[2]);
    return ((at.x - g->position[0]) * g->direction[2] - (at.z - g->position[2]) * g->direction[0]) / l;
}

// A gate much wider than a course (the first one after testfield's start spans the whole row)
// is ridden straight through where the driver is, not at its centre, so the lines it teaches
// leave every starting gate straight ahead; through the next wide gate, which lies turned to
// the way there, the driver keeps its side of the field: aimed straight across onto it, every
// driver of the row would take the same end of it.
TEST_F(race_laps, a_driver_from_either_end_of_the_row_keeps_its_side_through_the_wide_gates)
{
    struct { int grid; float side; } cases[] = {{0, -1.0f}, {-1, 1.0f}};  // -1: the last gate
    for (auto &c : cases) {
        ASSERT_NE(race_reset(lineup_of({SLOT_HUMAN}), 0, 0, 0, 2, 0), 0);
        ASSERT_GT(start_gate_count, 15);
        if (c.grid < 0)
            c.grid = start_gate_count - 1;
        bike *b = bike_slots[0];
        float x, z, heading;
        race_grid_place(c.grid, &x, &z, &heading);
        race_place_on_ground(b, x, z, heading);
        float across[2] = {0.0f, 0.0f};
        for (int n = 0; n < 2; n++) {
            const timing_gate *g = lap_gate_of_crossing(n);
            ASSERT_GT(g->radius, 40.0f) << n;
            for (int t = 0; t < 40 * 128 && bike_gate_count(b) == n; t++) {
                gate_driver_tick(b, 0.5f);
                race_step();
                across[n] = across_gate(b, g);
            }
            ASSERT_EQ(bike_gate_count(b), n + 1) << c.grid;
        }
        EXPECT_GT(across[0] * c.side, 12.0f) << c.grid;  // aiming at the centre passes within a few feet
        EXPECT_GT(across[1] * c.side, 8.0f) << c.grid;
    }
}
