// tests/race/race_step_test.cpp: the clock, the starting gates and the start rules of a tick.
#include "race_world.h"
#include "race/race_progress.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include <cmath>

struct race_step_test : race_world {};

TEST_F(race_step_test, without_riders_the_clock_runs_and_the_gates_fall_after_the_drop)
{
    ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT}), 0, 0, 0, 1, 0), 0);
    race_empty_slots_from(0);
    ASSERT_GT(start_gate_count, 1);
    race_tick = race_start_tick;
    race_step();
    EXPECT_EQ(race_tick, race_start_tick + 1);
    EXPECT_FLOAT_EQ(start_gate_lift[0], 1.0f);
    EXPECT_EQ(statue_at(start_gate_object[0])->passable, 0);  // up, it holds the riders back
    statue *leaned_on = statue_at(start_gate_object[1]);
    leaned_on->hit_tick = race_tick;  // a bike touches gate 1 during this tick: it falls all the same
    race_step();
    for (int g : {0, 1}) {
        EXPECT_FLOAT_EQ(start_gate_lift[g], 1.0f - 8.0f / 128.0f) << g;
        EXPECT_EQ(statue_at(start_gate_object[g])->passable, 1) << g;  // falling, no obstacle
    }
    const statue *s = statue_at(start_gate_object[0]);
    float theta = start_gate_lift[0] * 0.5890486f;
    EXPECT_NEAR(s->orientation[4], std::cos(theta), 1e-4f);  // level ground: the tilt shows as is
    EXPECT_NEAR(s->orientation[5], std::sin(theta), 1e-4f);
    for (int i = 0; i < 20; i++)
        race_step();
    for (int g : {0, 1}) {
        EXPECT_FLOAT_EQ(start_gate_lift[g], 0.0f) << g;
        EXPECT_EQ(statue_at(start_gate_object[g])->passable, 0) << g;  // down, the plate laps cross
    }
    // Ten seconds after the drop nothing moves them any more.
    start_gate_lift[1] = 0.5f;
    race_tick = race_start_tick + 10 * 128 + 1;
    race_step();
    EXPECT_FLOAT_EQ(start_gate_lift[1], 0.5f);
    // The next race raises every gate, solid again.
    statue_at(start_gate_object[1])->passable = 1;
    ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT}), 0, 0, 0, 1, 0), 0);
    EXPECT_FLOAT_EQ(start_gate_lift[1], 1.0f);
    EXPECT_EQ(statue_at(start_gate_object[1])->passable, 0);
}

TEST_F(race_step_test, offline_leaving_the_grid_early_is_no_false_start)
{
    ASSERT_NE(race_reset(lineup_of({SLOT_HUMAN}), 0, 0, 0, 1, 0), 0);
    bike *b = bike_slots[0];
    bike_translate(b, -5.0f, 0.0f, 0.0f);
    race_step();
    EXPECT_EQ(false_start_hold, 0);
    EXPECT_LT(race_tick, race_start_tick);
}

TEST_F(race_step_test, a_rider_on_the_grid_stays_put_through_the_ticks)
{
    ASSERT_NE(race_reset(lineup_of({SLOT_HUMAN, SLOT_HUMAN, SLOT_ROBOT}), 0, 0, 0, 1, 0), 0);
    vec3 before = body_position(bike_slots[0]->bodies[BODY_FRAME]);
    for (int i = 0; i < 256; i++) {
        bike_set_front_brake(bike_slots[0], 1.0f);
        race_step();
    }
    vec3 after = body_position(bike_slots[0]->bodies[BODY_FRAME]);
    EXPECT_LT(length(after - before), 1.0f);
    EXPECT_EQ(race_tick, 256);
}

TEST(race_tick_mod, remainders_are_never_negative)
{
    struct { int tick, n, r; } cases[] = {{0, 4, 0}, {5, 4, 1}, {-1, 4, 3}, {-5, 3, 1}, {-2147483647 - 1, 32, 0}, {-127, 128, 1}};
    for (auto &c : cases) {
        race_tick = c.tick;
        EXPECT_EQ(race_tick_mod(c.n), c.r) << c.tick << " " << c.n;
    }
    race_tick = 0;
}

TEST_F(race_step_test, a_clock_from_the_server_below_zero_still_steps)
{
    ASSERT_NE(race_reset(lineup_of({SLOT_HUMAN, SLOT_ROBOT, SLOT_ROBOT}), 0, 0, 0, 1, 0), 0);
    race_tick = -9;
    for (int i = 0; i < 20; i++)
        race_step();
    EXPECT_EQ(race_tick, 11);
}
