// tests/race/rider_rescue_test.cpp: a computer rider stuck far from the course is put back
// at its last gate, with its crossings.
#include "race_world.h"
#include "track/lap_structure.h"
#include "race/race_progress.h"
#include "race/rider_rescue.h"
#include "bike/bike_build.h"
#include "bike/physics_world.h"

struct rider_rescue : race_world {};

static float ground_distance(const bike *b, const float *p)
{
    vec3 f = body_position(b->bodies[BODY_FRAME]);
    return std::hypot(f.x - p[0], f.z - p[2]);
}

TEST_F(rider_rescue, a_rider_reaching_no_gate_for_thirty_seconds_is_put_back_at_its_last_gate)
{
    ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT, SLOT_HUMAN}), 0, 0, 0, 3, 0), 0);
    ASSERT_GT(timing_gate_count, 2);
    bike *robot = bike_slots[0], *human = bike_slots[1];
    ASSERT_EQ(slot_control[0], CONTROL_ROBOT);
    ASSERT_EQ(slot_control[1], CONTROL_LOCAL);
    int start = race_start_tick;
    for (bike *b : {robot, human}) {
        bike_set_gate_tick(b, 0, start + 500);
        bike_set_gate_tick(b, 1, start + 900);
        b->gate_count = 2;
        bike_translate(b, 150.0f, 0.0f, 0.0f);  // off into the field
    }
    int personality = robot->personality;
    vec3 off = body_position(robot->bodies[BODY_FRAME]);

    race_tick = start + 1000;
    race_rescue_check(robot);
    race_rescue_check(human);
    race_tick += RESCUE_TICKS;
    race_rescue_check(robot);
    race_rescue_check(human);
    EXPECT_EQ(length(body_position(robot->bodies[BODY_FRAME]) - off), 0.0f);  // not yet

    race_tick++;
    race_rescue_check(robot);
    race_rescue_check(human);
    const timing_gate *last = lap_gate_of_crossing(1);
    ASSERT_NE(last, nullptr);
    EXPECT_LT(ground_distance(robot, last->position), last->radius);
    EXPECT_GT(ground_distance(human, last->position), 100.0f);  // the player is left alone
    EXPECT_EQ(robot->gate_count, 2);
    EXPECT_EQ(bike_gate_tick(robot, 1), start + 900);
    EXPECT_EQ(robot->personality, personality);
    EXPECT_EQ(robot->ai_segment, race_segments_passed(2));
    const dReal *r = dBodyGetRotation(robot->bodies[BODY_FRAME]);
    EXPECT_GT(-(float)r[2] * last->direction[0] - (float)r[10] * last->direction[2], 0.9f);  // facing on

}

TEST_F(rider_rescue, a_rider_crossing_gates_is_never_put_back)
{
    ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT}), 0, 0, 0, 3, 0), 0);
    bike *robot = bike_slots[0];
    bike_translate(robot, 150.0f, 0.0f, 0.0f);
    vec3 off = body_position(robot->bodies[BODY_FRAME]);
    for (int k = 0; k < 6; k++) {
        race_tick = race_start_tick + k * (RESCUE_TICKS - 128);
        bike_set_gate_tick(robot, k, race_tick);
        robot->gate_count = k + 1;
        race_rescue_check(robot);
    }
    EXPECT_EQ(length(body_position(robot->bodies[BODY_FRAME]) - off), 0.0f);
    // Before the gates drop the wait does not count.
    race_reset(lineup_of({SLOT_ROBOT}), 0, 0, 0, 3, 0);
    robot = bike_slots[0];
    vec3 grid = body_position(robot->bodies[BODY_FRAME]);
    race_tick = 0;
    race_rescue_check(robot);
    race_tick = race_start_tick + RESCUE_TICKS;
    race_rescue_check(robot);
    EXPECT_EQ(length(body_position(robot->bodies[BODY_FRAME]) - grid), 0.0f);
}
