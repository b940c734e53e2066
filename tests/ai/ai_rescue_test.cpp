// tests/ai/ai_rescue_test.cpp: a computer rider put back on the course rides on from there.
#include "../race/race_world.h"
#include "ai/ai_helpers.h"
#include "bike/collide.h"
#include "track/racing_lines.h"
#include "track/lap_structure.h"
#include "race/race_progress.h"
#include "race/rider_rescue.h"

struct ai_rescue : race_world {};

TEST_F(ai_rescue, a_rider_put_back_picks_its_segments_line_and_aims_ahead_along_it)
{
    ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT}), 0, 0, 0, 3, 0), 0);
    bike *robot = bike_slots[0];
    for (int n = 0; n < 3; n++)
        bike_set_gate_tick(robot, n, race_start_tick + 500 * (n + 1));
    robot->gate_count = 3;
    race_tick = race_start_tick + 2000;
    ASSERT_EQ(race_put_back(robot, "test"), 1);
    race_step();
    ASSERT_GT(ai_path_length(robot), 0);
    EXPECT_EQ(robot->ai_segment, race_segments_passed(3) + 1);  // the next pick is the next segment's
    const timing_gate *last = lap_gate_of_crossing(2);
    const line_point *aim = ai_path_point(robot, robot->followed_point);
    vec3 at = body_position(robot->bodies[BODY_FRAME]);
    float ahead = (aim->x - at.x) * last->direction[0] + (aim->z - at.z) * last->direction[2];
    EXPECT_GT(ahead, 0.0f);
    EXPECT_EQ(robot->ai_mode, 0);
    // A few seconds on it has moved along the course, towards its next gate.
    const timing_gate *next = lap_gate_of_crossing(3);
    vec3 p0 = body_position(robot->bodies[BODY_FRAME]);
    for (int i = 0; i < 4 * 128; i++)
        race_step();
    vec3 p1 = body_position(robot->bodies[BODY_FRAME]);
    float before = std::hypot(p0.x - next->position[0], p0.z - next->position[2]);
    float after = std::hypot(p1.x - next->position[0], p1.z - next->position[2]);
    EXPECT_LT(after, before - 20.0f);
}

// Back on its wheels after a throw, the rider stands its bike up on the foot, turned towards its
// line, and races on from beside it. Riding the recovery until it was within 4 ft of its path
// and heading along it, this one took 4.3 s to race on at 10 ft/s.
TEST_F(ai_rescue, a_thrown_rider_races_on_soon_after_its_crash)
{
    ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT}), 0, 0, 0, 3, 0), 0);
    bike *robot = bike_slots[0];
    while (robot->gate_count < 2 && race_tick < race_start_tick + 60 * 128)
        race_step();
    ASSERT_EQ(robot->gate_count, 2);
    rider_throw(robot);
    ASSERT_GT(robot->crash_timer, 0);
    int thrown = race_tick;
    while (robot->crash_timer > 0 && race_tick < thrown + 10 * 128)
        race_step();
    ASSERT_EQ(robot->crash_timer, 0);
    int remounted = race_tick;
    while (!(robot->ai_mode == 0 && length(body_velocity(robot->bodies[BODY_FRAME])) > 10.0f) &&
           race_tick < remounted + 20 * 128)
        race_step();
    EXPECT_LT((race_tick - remounted) * tick_seconds, 3.8f);
}
