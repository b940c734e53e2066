// tests/bike/dab_pose_test.cpp: the dab, the pivot on the foot, the thrown feet and the limbs.
#include "bike/collide.h"
#include "bike/dab.h"
#include "bike/dynamics.h"
#include "bike/rider_pose.h"
#include "bike_fixture.h"
#include "track/timing_gates.h"
#include <cmath>

struct bike_dab : ride_world {};

TEST_F(bike_dab, the_dab_timer_rises_and_falls_in_a_quarter_second)
{
    bike *b = ride_bike();
    ride(b, 1.0f);  // settle
    // Each tick the dab adds 1/16 (up to 1) and the decay takes 1/32: full after 32 ticks,
    // less the decay of the tick that drew it.
    const float full = 1.0f - 4.0f * tick_seconds;
    ride(b, 30 * tick_seconds, [](bike *k) { bike_set_dab(k, 1); });
    EXPECT_LT(b->dab_timer, full);
    ride(b, 2 * tick_seconds, [](bike *k) { bike_set_dab(k, 1); });
    EXPECT_EQ(b->dab_timer, full);
    ride(b, 30 * tick_seconds, [](bike *k) { bike_set_dab(k, 0); });
    EXPECT_GT(b->dab_timer, 0.0f);
    ride(b, tick_seconds, [](bike *k) { bike_set_dab(k, 0); });
    EXPECT_EQ(b->dab_timer, 0.0f);
    bike_destroy(b);
}

TEST_F(bike_dab, a_foot_that_cannot_reach_the_ground_does_nothing)
{
    bike *b = ride_bike();
    bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, 0, 0, 10);  // wheels in the air
    b->dab = 1;
    bike_dab_stabilise(b);
    EXPECT_EQ(b->dab_timer, 0.0f);
    bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, 0, 0, 0);
    b->dab = 1;
    bike_dab_stabilise(b);
    EXPECT_EQ(b->dab_timer, 8.0f * tick_seconds);
    bike_destroy(b);
}

// A stopped, leaning bike past the first gate pivots on its foot towards the next gate
// behind it, faster while bumped.
TEST_F(bike_dab, a_stopped_leaning_bike_pivots_towards_the_next_gate)
{
    static timing_gate gate = {};
    static int sequence[2] = {0, 0};
    timing_gates = &gate;
    timing_gate_count = 1;
    lap_gate_sequence = sequence;
    first_lap_gates = lap_gates = 1;
    first_lap_segments = lap_segments = 1;
    for (float bump : {0.0f, -10.0f}) {
        bike *b = ride_bike();
        bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, 0, 0.5f, 0);
        for (int k = 0; k < 40 && b->rear_wheel.contact_depth <= 0.0f; k++) {
            bike_translate(b, 0, -0.05f, 0);  // down until a wheel is on the ground
            dJointGroupEmpty(contact_group);
            bike_collide_terrain(b);          // this tick's wheel contacts
        }
        gate.position[0] = FIELD_CENTRE + 3.0f;  // behind the bike and to its right
        gate.position[2] = FIELD_CENTRE + 30.0f;
        b->gate_count = 1;
        b->dab = 1;
        b->bump_timer = bump;
        bike_set_auto_dab(b, 1);
        bike_dab_stabilise(b);
        // The pivot is a motor about the world's up axis, turning towards the gate (to the
        // right: negative), and a lift at each wheel on the ground.
        dJointID motor = nullptr;
        dBodyID frame = b->bodies[BODY_FRAME];
        for (int j = 0; j < dBodyGetNumJoints(frame); j++)
            if (dJointGetType(dBodyGetJoint(frame, j)) == dJointTypeAMotor)
                motor = dBodyGetJoint(frame, j);
        ASSERT_NE(motor, nullptr) << bump;
        float expected = bump < 0 ? 3.1415927f : 3.1415927f / 2;
        EXPECT_FLOAT_EQ((float)dJointGetAMotorParam(motor, dParamVel), -expected) << bump;
        EXPECT_FLOAT_EQ((float)dJointGetAMotorParam(motor, dParamFMax), 320.0f * b->total_mass) << bump;
        ASSERT_GT(b->rear_wheel.contact_depth, 0.0f);
        for (const wheel *w : {&b->front_wheel, &b->rear_wheel})
            EXPECT_FLOAT_EQ((float)dBodyGetForce(w->body)[1], w->contact_depth > 0 ? 32.0f * b->total_mass : 0.0f);
        dJointGroupEmpty(contact_group);
        bike_destroy(b);
    }
    timing_gate_count = 0;
    timing_gates = nullptr;
    lap_gate_sequence = nullptr;
}

TEST_F(bike_dab, thrown_feet_fall_to_the_ground_and_stay_within_reach)
{
    bike *b = ride_bike();
    dBodyID rider = b->bodies[BODY_RIDER];
    rider_throw(b);
    dBodySetPosition(rider, FIELD_CENTRE, 3.0, FIELD_CENTRE + 204.0);
    float reach = b->info.thigh + b->info.shin;
    b->foot_position[0][1] = 1.3f;  // more than a foot under the hip, above the ground
    b->foot_velocity[0][0] = b->foot_velocity[0][1] = b->foot_velocity[0][2] = 0;
    b->crash_timer = 300;
    crashed_feet_tick(b);
    EXPECT_FLOAT_EQ(b->foot_velocity[0][1], -32.0f * tick_seconds * 0.9375f);
    for (int tick = 0; tick < 256; tick++) {
        crashed_feet_tick(b);
        for (int k = 0; k < 2; k++) {
            vec3 hip = body_point(rider, v3(k == 0 ? b->info.left_hip : b->info.right_hip));
            EXPECT_LE(length(v3(b->foot_position[k]) - hip), reach + 1e-4f);
            EXPECT_GE(b->foot_position[k][1], 0.25f - 1e-6f);
        }
    }
    EXPECT_FLOAT_EQ(b->foot_position[0][1], 0.25f);
    bike_destroy(b);
}

TEST_F(bike_dab, drawn_feet_follow_the_thrown_feet_then_return_to_the_pegs)
{
    bike *b = ride_bike();
    rider_throw(b);
    vec3 thrown = {FIELD_CENTRE + 10, 1, FIELD_CENTRE + 10};
    v3_store(b->foot_position[0], thrown);
    vec3 left, right;
    float wl, wr;
    rider_foot_targets(b, &left, &wl, &right, &wr);
    EXPECT_EQ(length(left - thrown), 0.0f);
    EXPECT_EQ(wl, 1.0f);
    b->crash_timer = 96;  // half way between the thrown foot and the lifted peg
    rider_foot_targets(b, &left, &wl, &right, &wr);
    const float *peg = b->info.left_foot_peg;
    vec3 lifted = body_point(b->bodies[BODY_FRAME], v3(peg) + vec3{-0.25f, 1.75f, 1.0f});
    vec3 half = lifted + (thrown - lifted) * 0.5f;
    EXPECT_LT(length(left - half), 1e-3f);
    bike_destroy(b);
}

TEST_F(bike_dab, a_full_dab_puts_the_foot_of_the_low_side_on_the_ground)
{
    struct { float lean; int left_down, right_down; } cases[] = {{0.3f, 1, 0}, {-0.3f, 0, 1}, {0, 1, 1}};
    for (auto &c : cases) {
        bike *b = ride_bike();
        bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, 0, c.lean, 0);
        b->dab_timer = 1;
        vec3 left, right;
        rider_foot_targets(b, &left, nullptr, &right, nullptr);
        vec3 peg_left = body_point(b->bodies[BODY_FRAME], v3(b->info.left_foot_peg));
        vec3 peg_right = body_point(b->bodies[BODY_FRAME], v3(b->info.right_foot_peg));
        EXPECT_EQ(left.y == 0.125f, c.left_down) << c.lean;
        EXPECT_EQ(right.y == 0.125f, c.right_down) << c.lean;
        if (!c.right_down) {
            EXPECT_EQ(length(right - peg_right), 0.0f);
        }
        if (!c.left_down) {
            EXPECT_EQ(length(left - peg_left), 0.0f);
        }
        bike_destroy(b);
    }
}

TEST(limb, the_middle_joint_keeps_both_bone_lengths_and_never_goes_nan)
{
    vec3 root = {0, 0, 0}, pole = {0, -1, 2};
    struct { vec3 target; float reach; } cases[] = {
        {{3, 0, 0}, 0.95f * 2.05f},  // out of reach: as for 0.95 of the limb
        {{1.5f, 0, 0}, 1.5f},
        {{0.1f, 0, 0}, 0.25f},       // too close: as for the difference of the lengths
        {{0, 0, 0}, 0.25f},          // on the root
    };
    for (auto &c : cases) {
        vec3 e = limb_solve_two_bone(root, 0.9f, c.target, 1.15f, pole);
        EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
        EXPECT_NEAR(length(e - root), 0.9f, 1e-4f) << c.target.x;
        vec3 u = length(c.target) > 0 ? normalise(c.target) : vec3{0, -1, 0};
        EXPECT_NEAR(length(e - u * c.reach), 1.15f, 1e-3f) << c.target.x;
    }
    vec3 e = limb_solve_two_bone(root, 0.9f, {2, 0, 0}, 1.15f, {1, 0, 0});  // pole on the line
    EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(e.z));
}
