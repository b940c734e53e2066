// tests/ai/ai_parked_test.cpp: a computer rider that has finished stops on its path; riders
// still racing pass through it instead of waiting behind it for ever.
#include "../race/race_world.h"
#include "ai/ai_drive.h"
#include "bike/bike_build.h"

struct ai_parked : race_world {};

static void move_beside(bike *b, const bike *other, float ahead, float right)
{
    vec3 at = body_position(b->bodies[BODY_FRAME]), to = body_position(other->bodies[BODY_FRAME]);
    const dReal *r = dBodyGetRotation(other->bodies[BODY_FRAME]);
    vec3 forward = {-(float)r[2], 0.0f, -(float)r[10]}, side = {(float)r[0], 0.0f, (float)r[8]};
    vec3 d = to + forward * ahead + side * right - at;
    bike_translate(b, d.x, 0.0f, d.z);
}

TEST_F(ai_parked, a_finished_computer_rider_ahead_is_not_in_the_way)
{
    ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT, SLOT_ROBOT}), 0, 0, 0, 3, 0), 0);
    bike *rider = bike_slots[0], *ahead = bike_slots[1];
    move_beside(ahead, rider, 10.0f, 0.0f);
    const dReal *r = dBodyGetRotation(rider->bodies[BODY_FRAME]);
    dBodySetLinearVel(rider->bodies[BODY_FRAME], -10 * r[2], 0, -10 * r[10]);
    EXPECT_EQ(ai_rider_in_the_way(rider), ahead);
    ahead->finished = 1;
    EXPECT_EQ(ai_rider_in_the_way(rider), nullptr);
}

// Two bikes standing into each other are pushed apart; a finished computer rider is passed
// through.
TEST_F(ai_parked, riders_pass_through_a_finished_computer_rider)
{
    const float START = 0.6f;  // ft between the frames, side by side
    float apart[2];
    for (int finished = 0; finished < 2; finished++) {
        ASSERT_NE(race_reset(lineup_of({SLOT_ROBOT, SLOT_ROBOT}), 0, 0, 0, 3, 0), 0);
        bike *a = bike_slots[0], *b = bike_slots[1];
        move_beside(b, a, 0.0f, START);
        b->finished = finished;
        for (int t = 0; t < 128; t++)
            race_step();
        apart[finished] = length(body_position(a->bodies[BODY_FRAME]) - body_position(b->bodies[BODY_FRAME]));
    }
    EXPECT_GT(apart[0], START + 0.1f);
    EXPECT_NEAR(apart[1], START, 0.02f);
}
