// tests/race/race_laps_test.cpp: riders driven through the gates of "testfield" by the race step.
#include "race_world.h"
#include "race/gate_driver.h"
#include "race/race_progress.h"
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
