// tests/ai/ai_helpers_test.cpp
#include "ai/ai_drive.h"
#include "core/helpers.h"
#include "ai/ai_helpers.h"
#include "race/race_progress.h"
#include "terrain/terrain.h"
#include "tests/ai/ai_fixture.h"
#include "tests/bike/bike_fixture.h"
#include <cmath>

struct ai_helpers : bare_world {};

static const float PI_F = 3.14159265f;

TEST_F(ai_helpers, pursuit_radius_table)
{
    bike *b = add_bike(0.0f, 0.0f);
    set_velocity(b, 0.0f, -20.0f);
    velocity_frame axes = velocity_frame_of({0.0f, 0.0f, -20.0f});
    struct {
        float x, z, radius, expected, tolerance;
    } cases[] = {
        {1.0f, -10.0f, AI_STRAIGHT_RADIUS, 18.1667f, 0.01f},  // the offset counts three times
        {1.0f, -10.0f, 50.5f, 50.5f, 0.01f},                   // already on the circle
        {-1.0f, -10.0f, -50.5f, -50.5f, 0.01f},
        {0.0f, 5.0f, AI_STRAIGHT_RADIUS, 10.0f, 0.0f},          // behind: the tightest turn
        {-1.0f, 5.0f, AI_STRAIGHT_RADIUS, -10.0f, 0.0f},
        {0.0f, -10.0f, 0.0f, 0.0f, -1.0f},                       // radius 0: still defined
    };
    for (const auto &c : cases) {
        float r = ai_steer_to_point(b, {c.x, 1.0f, c.z}, c.radius, &axes);
        EXPECT_TRUE(std::isfinite(r)) << c.x << " " << c.z;
        if (c.tolerance >= 0.0f) {
            EXPECT_NEAR(r, c.expected, c.tolerance) << c.x << " " << c.z << " R " << c.radius;
        }
    }
    // Straight ahead while riding straight: nearly straight on.
    EXPECT_GT(std::fabs(ai_steer_to_point(b, {0.0f, 1.0f, -10.0f}, AI_STRAIGHT_RADIUS, &axes)),
              100000.0f);
}

TEST_F(ai_helpers, lean_radius_is_straight_at_no_lean_and_never_infinite)
{
    struct {
        float v, lean, expected;
    } cases[] = {
        {30.0f, 0.0f, AI_STRAIGHT_RADIUS},
        {30.0f, -0.0f, AI_STRAIGHT_RADIUS},
        {30.0f, 1e-12f, -AI_STRAIGHT_RADIUS},
        {0.0f, 0.0f, AI_STRAIGHT_RADIUS},       // 0 / 0
        {0.0f, 0.3f, 0.0f},
        {32.0f, -PI_F / 4.0f, 32.0f},           // v^2 / (32 tan 45 deg)
    };
    for (const auto &c : cases)
        EXPECT_NEAR(ai_lean_radius(c.v, c.lean, 1.0f), c.expected, 0.01f) << c.v << " " << c.lean;
}

// The speed a lean limit allows is a number at every lean: a tumbling bike's bounds can lie
// past the horizontal, where the target speed used to be no number at all.
TEST(ai_lean_speed, is_the_turn_speed_at_the_lean_and_never_not_a_number)
{
    struct { float lean, radius, expected; } cases[] = {
        {PI_F / 4.0f, 32.0f, 32.0f},  // sqrt(tan 45 deg x 32 ft x 32)
        {-PI_F / 4.0f, -32.0f, 32.0f},
        {0.0f, 50.0f, 0.0f},
        {1.73f, 20.0f, AI_NO_SPEED_LIMIT},
        {-2.5f, 20.0f, AI_NO_SPEED_LIMIT},
        {PI_F / 2.0f, 20.0f, AI_NO_SPEED_LIMIT},
    };
    for (const auto &c : cases) {
        float s = ai_lean_speed_limit(c.lean, 1.0f, c.radius);
        EXPECT_TRUE(std::isfinite(s)) << c.lean;
        EXPECT_NEAR(s, c.expected, 0.01f) << c.lean;
    }
}

TEST_F(ai_helpers, speed_control_on_the_ground_and_in_the_air)
{
    bike *b = add_bike(0.0f, 0.0f);
    b->info.auto_downshift_rpm = 5000.0f;
    struct {
        float v, w;
        int gear, crashed;
        float rpm, throttle, brake, clutch;
    } cases[] = {
        {25.0f, 24.5f, 2, 0, 0.0f, 0.0f, 0.5f, 1.0f},
        {20.0f, 30.0f, 2, 0, 0.0f, 1.0f, 0.0f, 1.0f},
        {29.75f, 30.0f, 2, 0, 0.0f, 0.25f, 0.0f, 1.0f},
        {20.0f, 30.0f, 2, 1, 0.0f, 0.0f, 0.0f, 1.0f},   // a thrown rider gets no throttle
        {0.0f, 5.0f, 0, 0, 4500.0f, 1.0f, 0.0f, 0.5f},  // the clutch bites from A - 1000
        {0.0f, 5.0f, 0, 0, 3900.0f, 1.0f, 0.0f, 0.0f},
        {0.0f, 50.0f, 0, 0, 6000.0f, 1.0f, 0.0f, 1.0f},
    };
    for (const auto &c : cases) {
        b->rear_wheel.contact_depth = 0.1f;
        b->gear = c.gear;
        b->crash_timer = c.crashed ? 100 : 0;
        b->engine_speed = c.rpm * 2.0f * PI_F / 60.0f;
        ai_speed_control(b, c.v, c.w);
        EXPECT_NEAR(b->throttle, c.throttle, 1e-4f) << c.v << " " << c.w;
        EXPECT_NEAR(b->front_brake, c.brake, 1e-4f) << c.v << " " << c.w;
        EXPECT_NEAR(b->rear_brake, c.brake, 1e-4f) << c.v << " " << c.w;
        EXPECT_NEAR(b->clutch, c.clutch, 1e-3f) << c.v << " " << c.w;
    }
    b->crash_timer = 0;
    // In the air, nose high: the braked rear wheel tips it down.
    b->rear_wheel.contact_depth = 0.0f;
    dBodySetPosition(b->front_wheel.body, 0, 3.0, -2);
    ai_speed_control(b, 30.0f, 30.0f);
    EXPECT_EQ(b->throttle, 0.0f);
    EXPECT_EQ(b->clutch, 0.0f);
    EXPECT_EQ(b->rear_brake, 1.0f);
    // Nose falling fast: the spinning rear wheel lifts it.
    dBodySetPosition(b->front_wheel.body, 0, 0.5, -2);
    dBodySetAngularVel(b->bodies[BODY_FRAME], -1.0, 0, 0);
    ai_speed_control(b, 30.0f, 30.0f);
    EXPECT_EQ(b->throttle, 1.0f);
    EXPECT_EQ(b->clutch, 0.125f);
    EXPECT_EQ(b->rear_brake, 0.0f);
}

TEST_F(ai_helpers, launch_ramp_over_a_quarter_second)
{
    bike *b = add_bike(0.0f, 0.0f);
    b->info.gear_ratios[1] = 1.0f;
    b->aid_flags = AID_AUTO_SHIFT;
    EXPECT_NEAR(ai_launch_ramp(b, 0.1f), 0.4f, 1e-6f);
    EXPECT_NEAR(b->clutch, 0.4f, 1e-6f);
    EXPECT_NEAR(b->dab, 0.6f, 1e-6f);
    EXPECT_EQ(b->gear, 1);
    EXPECT_EQ(b->aid_flags & AID_AUTO_SHIFT, 0);
    EXPECT_EQ(b->throttle, 1.0f);
    ai_launch_ramp(b, 0.2f);
    EXPECT_NE(b->aid_flags & AID_AUTO_SHIFT, 0);
    b->info.gear_ratios[1] = 0.0f;  // a model with one gear stays in it
    ai_launch_ramp(b, 0.0f);
    EXPECT_EQ(b->gear, 0);
}

TEST_F(ai_helpers, following_a_slower_rider)
{
    bike *b = add_bike(0.0f, 0.0f);
    bike *o = add_bike(0.0f, -30.0f);
    set_velocity(o, 0.0f, -10.0f);
    velocity_frame axes = velocity_frame_of({0.0f, 0.0f, -30.0f});
    race_start_tick = 0;
    race_tick = 4 * 128;  // 4 s after the drop; the gap behind a rider at 10 ft/s is 13.5 ft
    struct {
        float other_z, expected;
        int picks_kept;
    } cases[] = {
        {-30.0f, 10.0f, 0},    // braking at 5 ft/s^2 from 30 to 10 takes 80 ft: blended to 10
        {-100.0f, 40.0f, 1},   // far enough: the target stays
        {-10.0f, 4.615f, 1},   // inside the 13.5 ft gap: falling back in proportion
    };
    for (const auto &c : cases) {
        dBodySetPosition(o->bodies[BODY_FRAME], 0, 1.0, c.other_z);
        for (int i = 0; i < 4; i++)
            b->picked_lines[i] = 7;
        float w = ai_follow_speed_limit(b, AI_STRAIGHT_RADIUS, &axes, 30.0f, 40.0f, o);
        EXPECT_NEAR(w, c.expected, 0.01f) << c.other_z;
        EXPECT_EQ(b->picked_lines[2] == 7, c.picks_kept) << c.other_z;
    }
    race_tick = 0;
}

// In a tight turn a rider beside and ahead that rode straight on moved across the turn's
// circle, not round it: counted as standing, the rider behind stopped dead for one pulling
// away, and the first lap's queue after the start went stop and go.
TEST_F(ai_helpers, a_rider_pulling_away_across_the_turn_is_not_taken_for_standing)
{
    race_start_tick = 0;
    race_tick = 10 * 128;
    bike *b = add_bike(0.0f, 0.0f);
    bike *o = add_bike(6.0f, -12.0f);
    set_velocity(b, 0.0f, -9.0f);
    velocity_frame axes = velocity_frame_of({0.0f, 0.0f, -1.0f});
    struct { float vx, vz, radius, least; } cases[] = {
        {0.0f, -19.0f, 6.0f, 9.0f},                 // on the turn's radius, moving away
        {0.0f, -19.0f, AI_STRAIGHT_RADIUS, 9.0f},   // riding straight: as before
    };
    for (const auto &c : cases) {
        set_velocity(o, c.vx, c.vz);
        float w = ai_follow_speed_limit(b, c.radius, &axes, 9.0f, 40.0f, o);
        EXPECT_GE(w, c.least) << c.radius;
    }
    // One that stands, or one coming across towards the follower, is still a reason to stop.
    float stops[][2] = {{0.0f, 0.0f}, {-15.0f, -10.0f}};
    for (const auto &c : stops) {
        set_velocity(o, c[0], c[1]);
        EXPECT_LT(ai_follow_speed_limit(b, 6.0f, &axes, 9.0f, 40.0f, o), 2.0f) << c[0];
    }
    race_tick = 0;
}

// Riding at a fixed fraction of the speed of the rider ahead, every rider of a queue was
// slower than the one before it, and a crowd of forty came to a standstill.
TEST_F(ai_helpers, a_queue_of_riders_at_the_gap_keeps_the_speed_of_its_head)
{
    race_start_tick = 0;
    race_tick = 10 * 128;
    velocity_frame axes = velocity_frame_of({0.0f, 0.0f, -1.0f});
    struct { float speed, gap; } cases[] = {{10.0f, 13.45f}, {30.0f, 20.45f}, {2.0f, 10.65f}};
    for (const auto &c : cases) {
        std::vector<bike *> queue;
        for (int i = 0; i < 5; i++) {
            queue.push_back(add_bike(0.0f, (float)i * c.gap));
            set_velocity(queue.back(), 0.0f, -c.speed);
        }
        for (int i = 1; i < 5; i++) {
            float w = ai_follow_speed_limit(queue[i], AI_STRAIGHT_RADIUS, &axes, c.speed, 40.0f,
                                            queue[i - 1]);
            EXPECT_GT(w, c.speed * 0.98f) << c.speed << " rider " << i;
            EXPECT_LE(w, c.speed) << c.speed << " rider " << i;
        }
        // Nose to tail, the rider behind drops back.
        dBodySetPosition(queue[1]->bodies[BODY_FRAME], 0.0, 1.0, 7.0);
        EXPECT_EQ(ai_follow_speed_limit(queue[1], AI_STRAIGHT_RADIUS, &axes, c.speed, 40.0f, queue[0]), 0.0f);
        for (bike *b : queue)
            dBodySetPosition(b->bodies[BODY_FRAME], 1000.0, 1.0, 1000.0);  // out of the next case
    }
    race_tick = 0;
}

TEST_F(ai_helpers, progress_along_the_path)
{
    bike *b = add_bike(0.0f, -7.0f);
    for (int i = 0; i < 6; i++) {
        line_point p = {0.0f, 1.0f, -5.0f * (float)i, 20.0f, 0.0f};
        growable_array_append(&b->followed_path, &p);
    }
    b->followed_point = 2;
    EXPECT_NEAR(ai_path_progress(b), 2.4f, 1e-4f);  // 2 ft past point 1, 3 ft before point 2
    b->followed_point = 0;
    EXPECT_NEAR(ai_path_progress(b), 1.0f, 1e-6f);  // from point 0 behind, point 1 is not ahead
    dBodySetPosition(b->bodies[BODY_FRAME], 0, 1.0, 3.0);
    EXPECT_NEAR(ai_path_progress(b), 0.0f, 1e-6f);  // every point ahead
    // Turned across the path, a foot to its side: measured along the rider's heading every
    // point would lie behind it, and the progress would jump ahead to the aim point.
    dMatrix3 across;
    dRFromAxisAndAngle(across, 0.0, 1.0, 0.0, -PI_DOUBLE / 2.0);  // facing +x
    dBodySetRotation(b->bodies[BODY_FRAME], across);
    dBodySetPosition(b->bodies[BODY_FRAME], 1.0, 1.0, -7.0);
    b->followed_point = 5;
    EXPECT_NEAR(ai_path_progress(b), 2.4f, 1e-4f);
    b->followed_path.count = 0;
    EXPECT_EQ(ai_path_progress(b), 0.0f);
}

TEST_F(ai_helpers, lean_bounds_follow_the_bank_and_cap_the_grip)
{
    bike *b = add_bike(4.0f, 4.0f);
    terrain *t = flat_field();
    t->tile_friction[0][0] = 5.0f;  // atan 5 is more than 3 pi / 8
    track_terrain = t;
    float lo, hi;
    ai_lean_bounds(b, 4.0f, 0.0f, 4.0f, 0.0f, &lo, &hi);
    EXPECT_NEAR(lo, -3.0f * PI_F / 8.0f, 1e-5f);
    EXPECT_NEAR(hi, 3.0f * PI_F / 8.0f, 1e-5f);
    t->tile_friction[0][0] = 1.0f;
    ai_lean_bounds(b, 4.0f, 0.0f, 4.0f, 0.25f, &lo, &hi);
    EXPECT_NEAR(lo, 0.25f - PI_F / 4.0f, 1e-5f);
    EXPECT_NEAR(hi, 0.25f + PI_F / 4.0f, 1e-5f);
    track_terrain = nullptr;
}

TEST_F(ai_helpers, a_rider_without_progress_for_three_seconds_is_lost_and_keeps_its_controls)
{
    bike *b = add_bike(0.0f, 0.0f);
    race_tick = 1000;
    b->ai_progress_tick = 1000 - 385;
    b->throttle = 0.7f;
    b->steer = -0.25f;
    ai_drive(b);
    EXPECT_EQ(b->ai_mode, 3);
    EXPECT_EQ(b->throttle, 0.7f);
    EXPECT_EQ(b->steer, -0.25f);
    race_tick = 0;
}
