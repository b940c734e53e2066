// tests/race/gate_passing_test.cpp: crossings found from the front wheel's place in the gates.
#include "race/gate_passing.h"
#include "bike/physics_world.h"
#include "race_fixture.h"
#include <gtest/gtest.h>

struct gate_passing : ::testing::Test {
    bike *b = nullptr;
    void SetUp() override
    {
        if (!physics_world)
            physics_world_open();
        fixture_four_gate_lap();
        race_tick = 5000;
        race_start_tick = 100;
        b = fixture_rider(0, {});
        b->bodies[BODY_FRAME] = dBodyCreate(physics_world);
        b->front_wheel.body = dBodyCreate(physics_world);
        dBodySetLinearVel(b->bodies[BODY_FRAME], 0, 0, -30);  // riding, not stalled
        wheel_far_away();
    }
    void wheel_far_away(void) { dBodySetPosition(b->front_wheel.body, 1000, 0, 1000); }
    // The front wheel a foot past the gate of crossing n.
    void wheel_through(int n)
    {
        int gate = lap_gate_sequence[n < 4 ? n : 4 + (n - 4) % 4] % 100000;
        const timing_gate &g = timing_gates[gate];
        dBodySetPosition(b->front_wheel.body, g.position[0] + g.direction[0],
                         g.position[1], g.position[2] + g.direction[2]);
    }
    void crossings(int n)  // n crossings made, one per second
    {
        for (int i = 0; i < n; i++)
            bike_set_gate_tick(b, i, 128 * (i + 1));
        b->gate_count = n;
    }
};

TEST_F(gate_passing, next_gate_is_taken_only_from_its_far_side)
{
    dBodySetPosition(b->front_wheel.body, 150, 0, 101);  // gate of crossing 0, the near side
    rider_progress_tick(b);
    EXPECT_EQ(b->gate_count, 0);
    wheel_through(0);
    rider_progress_tick(b);
    EXPECT_EQ(b->gate_count, 1);
    EXPECT_EQ(bike_gate_tick(b, 0), 5000);
    rider_progress_tick(b);  // still inside: the same crossing is not taken twice
    EXPECT_EQ(b->gate_count, 1);
}

TEST_F(gate_passing, two_gates_in_one_tick_give_one_crossing_at_a_time)
{
    crossings(5);
    timing_gate saved = timing_gates[3];
    timing_gates[3] = timing_gates[2];  // crossings 5 and 6 through the same spot
    wheel_through(5);
    rider_progress_tick(b);
    EXPECT_EQ(b->gate_count, 6);
    race_tick++;
    rider_progress_tick(b);
    EXPECT_EQ(b->gate_count, 7);
    EXPECT_EQ(bike_gate_tick(b, 6), 5001);
    timing_gates[3] = saved;
}

TEST_F(gate_passing, up_to_two_gates_may_be_skipped_and_picked_up_again)
{
    crossings(4);
    wheel_through(6);
    rider_progress_tick(b);
    EXPECT_EQ(b->gate_count, 7);
    EXPECT_EQ(bike_gate_tick(b, 4), -1);
    EXPECT_EQ(bike_gate_tick(b, 5), -1);
    EXPECT_EQ(bike_gate_tick(b, 6), 5000);
    race_tick++;
    wheel_through(4);  // back through a missed gate of the lap
    rider_progress_tick(b);
    EXPECT_EQ(bike_gate_tick(b, 4), 5001);
    EXPECT_EQ(b->gate_count, 5);
}

TEST_F(gate_passing, the_gate_that_ends_a_lap_cannot_be_skipped)
{
    crossings(2);
    wheel_through(4);  // past the finish (crossing 3) to the first gate of lap 2
    rider_progress_tick(b);
    EXPECT_EQ(b->gate_count, 2);
}

TEST_F(gate_passing, finish_at_the_last_lap_or_at_the_first_lap_end_after_the_leader)
{
    race_last_lap = 3;
    crossings(6);
    wheel_through(6);
    rider_progress_tick(b);
    EXPECT_EQ(b->finished, 0);
    fixture_rider(1, fixture_even(12, 1, 1));  // the leader has done three laps
    race_update_standings();
    wheel_through(7);
    rider_progress_tick(b);
    EXPECT_EQ(b->gate_count, 8);
    EXPECT_EQ(b->finished, 1);
    wheel_through(8);
    rider_progress_tick(b);  // a finished rider makes no more progress
    EXPECT_EQ(b->gate_count, 8);
}

TEST_F(gate_passing, standing_still_after_the_start_is_a_crash_that_voids_the_recording)
{
    dBodySetLinearVel(b->bodies[BODY_FRAME], 0, 0, -2);
    race_tick = race_start_tick + 2 * 128;  // not yet more than 2 s after the drop
    rider_progress_tick(b);
    EXPECT_EQ(b->crashed, 0);
    race_tick++;
    rider_progress_tick(b);
    EXPECT_EQ(b->crashed, 2);
    wheel_through(0);
    rider_progress_tick(b);
    EXPECT_EQ(b->gate_count, 1);
    EXPECT_EQ(b->crashed, 0);
    EXPECT_EQ(b->cancelled_recordings, 1);
}

TEST_F(gate_passing, a_human_rider_touching_a_track_object_voids_the_recording)
{
    struct { int personality, touched, voided; } cases[] = {
        {0, 0, 1},   // touched in this tick: the ride went through or along it
        {0, -1, 0},  // a tick earlier, already counted then (or not at all)
        {1, 0, 0},   // a computer rider records nothing
    };
    for (auto &c : cases) {
        b->personality = c.personality;
        b->cancelled_recordings = 0;
        b->statue_touch_tick = race_tick + c.touched;
        rider_progress_tick(b);
        EXPECT_EQ(b->cancelled_recordings, c.voided) << c.personality << " " << c.touched;
        race_tick++;
    }
}

TEST_F(gate_passing, no_progress_without_timing_gates)
{
    timing_gate_count = 0;
    wheel_through(0);
    rider_progress_tick(b);
    EXPECT_EQ(b->gate_count, 0);
}
