// tests/ai/ai_way_test.cpp: riders in the way, and where a lost rider rejoins its path.
#include "ai/ai_drive.h"
#include "ai/ai_helpers.h"
#include "ai/ai_tick.h"
#include "bike/dynamics.h"
#include "tests/ai/ai_fixture.h"
#include <cmath>

struct ai_way : bare_world {};

// Corners of an axis-aligned footprint in the ground plane.
static void box(vec3 out[4], float x0, float z0, float x1, float z1)
{
    out[0] = {x0, 0, z0};
    out[1] = {x0, 0, z1};
    out[2] = {x1, 0, z1};
    out[3] = {x1, 0, z0};
}

TEST(ai_footprints, any_overlap_counts)
{
    vec3 mine[4];
    box(mine, -2, -24, 2, 4);  // 4 ft wide, 24 ft of look-ahead
    struct { const char *what; float x0, z0, x1, z1; int overlap; } cases[] = {
        {"straight ahead on the same heading", -2, -26, 2, -8, 1},
        {"inside the look-ahead", -1, -20, 1, -10, 1},
        {"around it", -5, -40, 5, 10, 1},
        {"alongside, a foot across", 1, -10, 5, 0, 1},
        {"alongside, clear of it", 2.5f, -10, 6.5f, 0, 0},
        {"beyond the look-ahead", -2, -50, 2, -25, 0},
        {"behind", -2, 5, 2, 20, 0},
    };
    for (auto &c : cases) {
        vec3 theirs[4];
        box(theirs, c.x0, c.z0, c.x1, c.z1);
        EXPECT_EQ(ai_footprints_overlap(mine, theirs), c.overlap) << c.what;
        EXPECT_EQ(ai_footprints_overlap(theirs, mine), c.overlap) << c.what << " (turned round)";
    }
    // A footprint turned across ours, crossing it without a corner inside.
    vec3 across[4] = {{-10, 0, -12}, {-10, 0, -10}, {10, 0, -10}, {10, 0, -12}};
    EXPECT_EQ(ai_footprints_overlap(mine, across), 1);
}

TEST_F(ai_way, a_slower_rider_straight_ahead_on_the_same_heading_is_in_the_way)
{
    bike *me = add_bike(0.0f, 0.0f);
    set_velocity(me, 0.0f, -20.0f);
    bike *ahead = add_bike(0.0f, -12.0f);
    set_velocity(ahead, 0.0f, -10.0f);
    bike *behind = add_bike(3.0f, 6.0f);
    set_velocity(behind, 0.0f, -10.0f);
    EXPECT_EQ(ai_rider_in_the_way(me), ahead);
    EXPECT_EQ(ai_rider_in_the_way(behind), me);  // the faster rider ahead of it, alongside
    dBodySetPosition(ahead->bodies[BODY_FRAME], 0.0, 1.0, -60.0);
    EXPECT_EQ(ai_rider_in_the_way(me), nullptr);  // far beyond the look-ahead
}

// The path runs down -z to (0, -50) and turns there: round a corner a little over a right
// angle, whose first step runs slightly back against the rider's heading, or back up the far
// leg of a hairpin. The aim point 20 ft on moves round the corner (standing still there, it
// counted riders queueing into the corner as lost), but not onto the hairpin's far leg.
TEST_F(ai_way, the_aim_moves_on_round_a_corner_but_not_onto_the_far_leg_of_a_hairpin)
{
    struct { const char *what; float dx, dz; int moves; } cases[] = {
        {"a corner", 5.0f, 0.5f, 1}, {"a hairpin", 0.5f, 5.0f, 0}};
    race_start_tick = 0;
    race_tick = 100 * 128;
    for (auto &c : cases) {
        bike *b = add_bike(0.0f, -30.0f);
        b->personality = 1;
        for (int i = 0; i <= 20; i++) {
            int k = i > 10 ? i - 10 : 0;
            line_point p = {c.dx * (float)k, 0.0f, -5.0f * (float)(i - k) + c.dz * (float)k, 20.0f, 0.0f};
            growable_array_append(&b->followed_path, &p);
        }
        b->followed_point = 11;
        b->ai_progress_tick = race_tick - 128;
        b->ai_mode = 2;  // recovering: the bare bike has no steering to drive
        ai_tick(b);
        EXPECT_EQ(b->followed_point, 11 + c.moves) << c.what;
    }
    race_tick = 0;
}

TEST_F(ai_way, a_rider_lost_for_forty_seconds_rejoins_at_the_nearest_point_ahead)
{
    // The path runs along -z from z = 100 to z = -100 in 2 ft steps; its aim point is the
    // first, 100 ft behind, too far to be passed on the way. The rider stands 6 ft beside
    // it: on it, it would race on at once.
    struct { float z; float lo, hi; } cases[] = {{0.0f, -4.0f, 0.0f}, {10.0f, 6.0f, 10.0f}, {-31.0f, -35.0f, -31.0f}};
    race_start_tick = 0;
    for (auto &c : cases) {
        bike *b = add_bike(6.0f, c.z);
        b->personality = 1;
        for (int i = 0; i <= 100; i++) {
            line_point p = {0.0f, 0.0f, 100.0f - 2.0f * (float)i, 20.0f, 0.0f};
            growable_array_append(&b->followed_path, &p);
        }
        race_tick = 101 * 200;  // the clock alone would aim at point 0, behind the rider
        b->ai_mode = 1;
        b->ai_progress_tick = race_tick - 41 * 128;
        ai_tick(b);
        const line_point *aim = ai_path_point(b, b->followed_point);
        EXPECT_EQ(b->ai_mode, 3) << c.z;
        EXPECT_EQ(b->ai_progress_tick, race_tick);
        EXPECT_GE(aim->z, c.lo) << c.z;
        EXPECT_LT(aim->z, c.hi) << c.z;
    }
    race_tick = 0;
}

TEST_F(ai_way, a_fallen_rider_ahead_is_passed_on_the_side_with_room)
{
    bike *me = add_bike(0.0f, 0.0f);
    set_velocity(me, 0.0f, -20.0f);
    velocity_frame axes = velocity_frame_of({0.0f, 0.0f, -20.0f});
    bike *fallen = add_bike(0.0f, -12.0f);
    bike *left = add_bike(-200.0f, 0.0f), *right = add_bike(200.0f, 0.0f);
    vec3 aim = {0.0f, 1.0f, -30.0f};
    struct {
        const char *what;
        float fallen_x, left_x, right_x;
        int passes;
        float shift;
    } cases[] = {
        {"dead ahead, both sides free: the first side", 0.0f, -200.0f, 200.0f, 1, -6.0f},
        {"a foot to the right: left, the smaller shift", 1.0f, -200.0f, 200.0f, 1, -5.0f},
        {"a foot to the left: right", -1.0f, -200.0f, 200.0f, 1, 5.0f},
        {"the left lane taken", 1.0f, -5.0f, 200.0f, 1, 7.0f},
        {"both lanes taken", 0.0f, -6.0f, 6.0f, 0, 0.0f},
    };
    for (auto &c : cases) {
        dBodySetPosition(fallen->bodies[BODY_FRAME], c.fallen_x, 1.0, -12.0);
        dBodySetPosition(left->bodies[BODY_FRAME], c.left_x, 1.0, -14.0);
        dBodySetPosition(right->bodies[BODY_FRAME], c.right_x, 1.0, -14.0);
        float shift = 0.0f;
        ASSERT_EQ(ai_pass_shift(me, &axes, aim, fallen, &shift), c.passes) << c.what;
        if (c.passes) {
            EXPECT_NEAR(shift, c.shift, 1e-4f) << c.what;
        }
    }
}

// Bodies and the steering head joint that the controller reads, a straight path along -z at
// 30 ft/s under the rider, and both wheels on the ground.
static void ready_to_drive(bike *b)
{
    dJointID head = dJointCreateHinge(physics_world, 0);
    dJointAttach(head, b->bodies[BODY_FRAME], b->bodies[BODY_STEERING]);
    dJointSetHingeAxis(head, 0.0, 1.0, 0.0);
    b->joints[JOINT_STEERING_HEAD] = head;
    b->info.auto_downshift_rpm = 5000.0f;
    b->engine_speed = 700.0f;  // the clutch engaged
    b->front_wheel.contact_depth = b->rear_wheel.contact_depth = 0.1f;
    for (int i = 0; i <= 60; i++) {
        line_point p = {0.0f, 1.0f, 40.0f - 4.0f * (float)i, 30.0f, 0.0f};
        growable_array_append(&b->followed_path, &p);
    }
    b->followed_point = 25;
    b->gate_count = 1;
    b->personality = 1;
    b->ai_progress_tick = race_tick;
}

TEST_F(ai_way, a_bike_lying_on_its_side_is_stood_up_before_it_is_ridden)
{
    race_start_tick = 0;
    race_tick = 20 * 128;
    // Racing (mode 0) and in the recovery of a lost rider (mode 2), at a standstill.
    struct { int mode; float lean; int ridden; } cases[] = {
        {0, 1.4f, 0}, {0, -1.0f, 0}, {0, 0.1f, 1}, {2, 1.4f, 0}, {2, -0.8f, 0}, {2, 0.1f, 1},
    };
    for (auto &c : cases) {
        bike *b = add_bike(0.0f, 0.0f);
        ready_to_drive(b);
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0.0, 0.0, 1.0, c.lean);
        dBodySetRotation(b->bodies[BODY_FRAME], r);
        b->ai_smoothed_throttle = 1.0f;
        b->ai_mode = c.mode;
        ai_tick(b);
        EXPECT_EQ(b->dab, 1.0f) << c.mode << " " << c.lean;  // the foot down stands it up
        EXPECT_EQ(b->throttle > 0.0f, c.ridden) << c.mode << " " << c.lean;
        dBodySetPosition(b->bodies[BODY_FRAME], 1000.0, 1.0, 1000.0);  // out of the next case
    }
    race_tick = 0;
}

TEST_F(ai_way, a_rider_goes_round_a_thrown_or_finished_rider_and_follows_a_riding_one)
{
    race_start_tick = 0;
    race_tick = 20 * 128;
    struct { const char *what; int crash_timer, finished; float speed; int rides_on; } cases[] = {
        {"thrown", 400, 0, 0.0f, 1},
        {"finished and standing", 0, 1, 0.0f, 1},
        {"riding at a walk", 0, 0, 1.0f, 0},
    };
    for (auto &c : cases) {
        bike *me = add_bike(0.0f, 0.0f);
        set_velocity(me, 0.0f, -5.0f);
        ready_to_drive(me);
        bike *ahead = add_bike(0.0f, -9.0f);
        set_velocity(ahead, 0.0f, -c.speed);
        ahead->crash_timer = c.crash_timer;
        ahead->finished = c.finished;
        EXPECT_EQ(ai_bike_down(ahead), c.rides_on) << c.what;
        ai_drive(me);
        // Standing behind a bike that will not move holds up every rider behind.
        EXPECT_EQ(me->throttle > 0.0f, c.rides_on) << c.what;
        EXPECT_EQ(me->rear_brake > 0.0f, !c.rides_on) << c.what;
        dBodySetPosition(me->bodies[BODY_FRAME], 1000.0, 1.0, 1000.0);  // out of the next case
        dBodySetPosition(ahead->bodies[BODY_FRAME], 1000.0, 1.0, 1100.0);
    }
    race_tick = 0;
}

TEST_F(ai_way, a_rider_standing_behind_a_standing_rider_goes_round_it_after_a_moment)
{
    race_start_tick = 0;
    race_tick = 20 * 128;
    struct { const char *what; float own_speed, ahead_speed, held; int rides_on; } cases[] = {
        {"both standing for 2 s", 1.0f, 1.0f, 2.0f, 1},
        {"both standing for a second", 1.0f, 1.0f, 1.0f, 0},
        {"the one ahead walking on", 1.0f, 4.0f, 2.0f, 0},
    };
    for (auto &c : cases) {
        bike *me = add_bike(0.0f, 0.0f);
        set_velocity(me, 0.0f, -c.own_speed);
        ready_to_drive(me);
        me->ai_progress_tick = race_tick - (int)(c.held * 128.0f);
        bike *ahead = add_bike(0.0f, -8.0f);
        set_velocity(ahead, 0.0f, -c.ahead_speed);
        ai_drive(me);
        EXPECT_EQ(me->throttle > 0.0f, c.rides_on) << c.what;
        dBodySetPosition(me->bodies[BODY_FRAME], 1000.0, 1.0, 1000.0);  // out of the next case
        dBodySetPosition(ahead->bodies[BODY_FRAME], 1000.0, 1.0, 1100.0);
    }
    race_tick = 0;
}

TEST_F(ai_way, a_lost_rider_back_on_its_path_and_heading_along_it_races_on_at_once)
{
    race_start_tick = 0;
    race_tick = 20 * 128;
    // The path runs along -z at x = 0 with a point every 4 ft; the rider stands at z = -1,
    // 3 ft short of the next point.
    struct { const char *what; float x, turn, speed; int thrown, races_on; } cases[] = {
        {"on the path, heading along it", 0.0f, 0.0f, 10.0f, 0, 1},
        {"2 ft beside it, heading along it", 2.0f, 0.0f, 10.0f, 0, 1},
        // Back on its wheels after a throw, a rider is rarely within a few feet of its path.
        {"12 ft beside it", 12.0f, 0.0f, 10.0f, 0, 1},
        {"turned 30 degrees", 0.0f, 0.52f, 10.0f, 0, 1},
        {"18 ft beside it", 18.0f, 0.0f, 10.0f, 0, 0},
        {"turned 45 degrees", 0.0f, 0.79f, 10.0f, 0, 0},
        {"heading back along it", 0.0f, 3.14f, 10.0f, 0, 0},
        {"thrown on it", 0.0f, 0.0f, 10.0f, 1, 0},
        // Held fast on its path, it would be lost again at once, and never walk free.
        {"standing on it", 0.0f, 0.0f, 1.0f, 0, 0},
    };
    for (auto &c : cases) {
        bike *b = add_bike(c.x, -1.0f);
        set_velocity(b, 0.0f, -c.speed);
        ready_to_drive(b);
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0.0, 1.0, 0.0, c.turn);
        dBodySetRotation(b->bodies[BODY_FRAME], r);
        b->crash_timer = c.thrown ? 400 : 0;
        b->ai_mode = 3;
        b->ai_progress_tick = race_tick - 128;
        ai_tick(b);
        EXPECT_EQ(b->ai_mode == 0, c.races_on) << c.what;
        if (c.races_on) {
            EXPECT_EQ(b->ai_progress_tick, race_tick) << c.what;
            // It aims from where it stands, not from the recovery's far aim point.
            EXPECT_EQ(ai_path_point(b, b->followed_point)->z, -4.0f) << c.what;
        }
        dBodySetPosition(b->bodies[BODY_FRAME], 1000.0, 1.0, 1000.0);  // out of the next case
    }
    race_tick = 0;
}

// A rider at 30 ft/s along -z on the path of ready_to_drive, leaning (positive to the left).
static bike *leaning_rider(bare_world *w, float lean)
{
    bike *b = w->add_bike(0.0f, 0.0f);
    w->set_velocity(b, 0.0f, -30.0f);
    ready_to_drive(b);
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0.0, 0.0, 1.0, lean);
    dBodySetRotation(b->bodies[BODY_FRAME], r);
    return b;
}

// The path ahead turns into a curve of 41 ft radius the way the bike leans, at 30 ft/s; over
// whoops every fourth sample is in the air.
static void curve_the_way_it_leans(bike *b, float lean, int whoops)
{
    float side = lean < 0.0f ? 1.0f : -1.0f;
    line_point *p = (line_point *)b->followed_path.data;
    for (int i = 11; i < b->followed_path.count; i++) {
        float a = 4.0f * (float)(i - 10) / 41.0f;
        p[i].x = side * 41.0f * (1.0f - std::cos(a));
        p[i].z = -41.0f * std::sin(a);
        p[i].speed = whoops && i % 4 == 0 ? -30.0f : 30.0f;
    }
}

// Heights of the path of ready_to_drive that rise and fall by 0.6 ft from sample to sample
// from point `from` on: whoops as a slow rider's line records them, with no sample in the air.
static void zigzag_heights(bike *b, int from)
{
    line_point *p = (line_point *)b->followed_path.data;
    for (int i = from; i < b->followed_path.count; i++)
        p[i].y += i % 2 ? 0.6f : 0.0f;
}

TEST_F(ai_way, over_whoops_a_leaning_rider_stands_the_bike_up_instead_of_leaning_further)
{
    race_start_tick = 0;
    race_tick = 20 * 128;
    // At 30 ft/s into a curve of 41 ft radius (a lean of about 0.6 rad), leaning 0.5 rad,
    // past the most lean aimed at over whoops.
    // Whoops: a sample in the air every fourth point, never two in a row as on a jump.
    struct { const char *what; int whoops; float lean; } cases[] = {
        {"smooth ground, leaning right", 0, -0.5f},
        {"whoops, leaning right", 1, -0.5f},
        {"smooth ground, leaning left", 0, 0.5f},
        {"whoops, leaning left", 1, 0.5f},
    };
    for (auto &c : cases) {
        bike *b = leaning_rider(this, c.lean);
        curve_the_way_it_leans(b, c.lean, c.whoops);
        ASSERT_NEAR(body_lean_angle(b->bodies[BODY_FRAME]), c.lean, 1e-3f) << c.what;
        ai_drive(b);
        // The steering that leans the bike further has the sign of the lean's opposite.
        float further = c.lean < 0.0f ? 1.0f : -1.0f;
        if (c.whoops) {
            EXPECT_LT(b->steer * further, 0.0f) << c.what;
            // Held upright it cannot make the curve at 30 ft/s: it slows to make it.
            EXPECT_GT(b->front_brake, 0.0f) << c.what;
        } else {
            EXPECT_GT(b->steer * further, 0.0f) << c.what;
            EXPECT_EQ(b->front_brake, 0.0f) << c.what;
        }
        dBodySetPosition(b->bodies[BODY_FRAME], 1000.0, 1.0, 1000.0);  // out of the next case
    }
    race_tick = 0;
}

TEST_F(ai_way, over_whoops_a_rider_leans_up_to_the_lines_lean_there)
{
    race_start_tick = 0;
    race_tick = 20 * 128;
    // Into the curve of 41 ft radius over whoops, leaning 0.35 rad: the lines lean up to 0.45
    // there, and held to 0.3 the rider slowed to 15 ft/s and ran past gate 7 off its line.
    for (float lean : {0.35f, -0.35f}) {
        bike *b = leaning_rider(this, lean);
        curve_the_way_it_leans(b, lean, 1);
        ai_drive(b);
        float further = lean < 0.0f ? 1.0f : -1.0f;
        EXPECT_GT(b->steer * further, 0.0f) << lean;
        dBodySetPosition(b->bodies[BODY_FRAME], 1000.0, 1.0, 1000.0);  // out of the next case
    }
    race_tick = 0;
}

TEST_F(ai_way, over_whoops_a_bike_leaned_the_wrong_way_is_stood_up_at_the_full_rate)
{
    race_start_tick = 0;
    race_tick = 20 * 128;
    // Straight over whoops at 30 ft/s, thrown 0.5 rad over to either side by a hump and
    // already standing up at 0.7 rad/s: the roll steering stands it up faster still (held to
    // the slow roll of leaning in, it ran on across its line while it stood up).
    for (float lean : {0.5f, -0.5f}) {
        bike *b = leaning_rider(this, lean);
        line_point *p = (line_point *)b->followed_path.data;
        for (int i = 11; i < b->followed_path.count; i += 4)
            p[i].speed = -30.0f;
        float up = lean > 0.0f ? -1.0f : 1.0f;  // the roll that stands it up
        vec3 roll = body_to_world(b->bodies[BODY_FRAME], {0.0f, 0.0f, 0.7f * up});
        dBodySetAngularVel(b->bodies[BODY_FRAME], roll.x, roll.y, roll.z);
        ai_drive(b);
        // The steering that leans the bike further has the sign of the lean's opposite.
        float standing_up = lean > 0.0f ? 1.0f : -1.0f;
        EXPECT_GT(b->steer * standing_up, 0.5f) << lean;
        dBodySetPosition(b->bodies[BODY_FRAME], 1000.0, 1.0, 1000.0);  // out of the next case
    }
    race_tick = 0;
}

TEST_F(ai_way, over_whoops_a_front_wheel_on_the_ground_is_not_steered_to_full_lock)
{
    race_start_tick = 0;
    race_tick = 20 * 128;
    // Straight at 30 ft/s, leaning 0.1 rad and rolling further at 1 rad/s, the front wheel on
    // the ground. Over whoops it touches only for a moment at a hump, and full lock there
    // threw the bike over as the wheels landed: the rider steers as the gate drivers do, also
    // just past the line's last sample in the air (the rider is at point 10), over the last humps,
    // and over whoops that left no sample in the air in the line, only heights that zigzag.
    for (int whoops : {0, 1, 2, 3}) {
        for (float lean : {0.1f, -0.1f}) {
            bike *b = leaning_rider(this, lean);
            line_point *p = (line_point *)b->followed_path.data;
            for (int i = 11; whoops == 1 && i < b->followed_path.count; i += 4)
                p[i].speed = -30.0f;
            if (whoops == 2)
                p[4].speed = p[8].speed = -30.0f;
            if (whoops == 3)
                zigzag_heights(b, 11);
            float up = lean > 0.0f ? -1.0f : 1.0f;  // the roll that stands it up
            vec3 roll = body_to_world(b->bodies[BODY_FRAME], {0.0f, 0.0f, -1.0f * up});
            dBodySetAngularVel(b->bodies[BODY_FRAME], roll.x, roll.y, roll.z);
            ai_drive(b);
            float standing_up = lean > 0.0f ? 1.0f : -1.0f;  // the steering that stands it up
            if (whoops) {
                EXPECT_GT(b->steer * standing_up, 0.2f) << lean;
                EXPECT_LT(b->steer * standing_up, 0.9f) << lean;
            } else {
                EXPECT_EQ(b->steer * standing_up, 1.0f) << lean;
            }
            dBodySetPosition(b->bodies[BODY_FRAME], 1000.0, 1.0, 1000.0);  // out of the next case
        }
    }
    race_tick = 0;
}

TEST_F(ai_way, just_before_a_take_off_the_rider_holds_its_lean_instead_of_rolling_into_the_turn)
{
    race_start_tick = 0;
    race_tick = 20 * 128;
    // Upright at 30 ft/s on a straight face whose jump (two samples in the air) turns off to
    // the right: a second ahead it still leans towards the way of the take-off; a quarter of a
    // second ahead it holds the bike as it is, since a bike that leaves the face rolling rolls
    // on in the air and lands leaned over.
    struct { const char *what; int jump; int holds; } cases[] = {
        {"a second before the take-off", 14, 0},
        {"a quarter of a second before it", 11, 1},
    };
    for (auto &c : cases) {
        bike *b = add_bike(0.0f, 0.0f);
        set_velocity(b, 0.0f, -30.0f);
        ready_to_drive(b);
        line_point *p = (line_point *)b->followed_path.data;
        for (int i = c.jump; i < b->followed_path.count; i++)
            p[i].x = 0.5f * (float)(i - c.jump) * (float)(i - c.jump);
        p[c.jump].speed = p[c.jump + 1].speed = -30.0f;
        ai_drive(b);
        if (c.holds)
            EXPECT_LT(std::fabs(b->steer), 0.05f) << c.what;
        else
            EXPECT_GT(std::fabs(b->steer), 0.5f) << c.what;
        dBodySetPosition(b->bodies[BODY_FRAME], 1000.0, 1.0, 1000.0);  // out of the next case
    }
    race_tick = 0;
}

TEST_F(ai_way, landing_from_a_jump_on_one_wheel_the_rider_holds_its_lean)
{
    race_start_tick = 0;
    race_tick = 20 * 128;
    // Upright at 30 ft/s half a second past a jump (two samples in the air), the path turning
    // off to the right, the throttle open. Touching down on the front wheel alone, the rider
    // holds the bike as it is (steered to full lock into the turn there, it bounced off rolling
    // and landed on its side); with both wheels down, or after a bump that is no jump, it
    // leans into the turn. Down on the rear wheel alone it shuts the throttle, so that the
    // front comes down (the front wheel off the ground leaves the steering to the lining-up;
    // the rear one off leaves the throttle to the pitch control of the air).
    // A row of jumps keeps the approach of the next take-off, half a second on.
    struct { const char *what; int jump, next; float front, rear; int holds, shuts; } cases[] = {
        {"front wheel down after a jump", 1, 0, 0.1f, 0.0f, 1, -1},
        {"both wheels down after a jump", 1, 0, 0.1f, 0.1f, 0, 0},
        {"front wheel down after a bump", 0, 0, 0.1f, 0.0f, 0, -1},
        {"rear wheel down after a jump", 1, 0, 0.0f, 0.1f, -1, 1},
        {"rear wheel down after a bump", 0, 0, 0.0f, 0.1f, -1, 0},
        {"rear wheel down between two jumps", 1, 1, 0.0f, 0.1f, -1, 0},
    };
    for (auto &c : cases) {
        bike *b = add_bike(0.0f, 0.0f);
        set_velocity(b, 0.0f, -20.0f);
        ready_to_drive(b);
        b->front_wheel.contact_depth = c.front;
        b->rear_wheel.contact_depth = c.rear;
        b->ai_smoothed_throttle = 1.0f;
        line_point *p = (line_point *)b->followed_path.data;
        for (int i = 11; i < b->followed_path.count; i++)
            p[i].x = 0.5f * (float)(i - 11) * (float)(i - 11);
        p[8].speed = -30.0f;
        if (c.jump)
            p[7].speed = -30.0f;
        if (c.next)
            p[12].speed = p[13].speed = -30.0f;
        ai_drive(b);
        if (c.holds == 1) {
            EXPECT_LT(std::fabs(b->steer), 0.05f) << c.what;
        } else if (c.holds == 0) {
            EXPECT_GT(std::fabs(b->steer), 0.5f) << c.what;
        }
        if (c.shuts >= 0) {
            EXPECT_EQ(b->throttle < 1.0f, c.shuts) << c.what;  // it falls 1/32 a tick
        }
        dBodySetPosition(b->bodies[BODY_FRAME], 1000.0, 1.0, 1000.0);  // out of the next case
    }
    race_tick = 0;
}

TEST_F(ai_way, between_the_jumps_of_a_row_the_rider_leans_no_further)
{
    race_start_tick = 0;
    race_tick = 20 * 128;
    // At 30 ft/s, leaning 0.25 rad, both wheels down, the path curving the way it leans (about
    // 0.6 rad at that speed), a take-off (two samples in the air) 1.5 s ahead. Just landed from
    // the jump before it, in a row of jumps (rollers), the rider stands the bike up rather than
    // roll further over: rolling into a lean there, riders left the next crest still rolling,
    // landed leaned over and ran 30 ft off the course. With no jump behind it leans into the
    // turn as it approaches the take-off.
    struct { const char *what; int row; } cases[] = {
        {"approaching a single jump", 0},
        {"between two jumps of a row", 1},
    };
    for (auto &c : cases) {
        for (float lean : {0.25f, -0.25f}) {
            bike *b = leaning_rider(this, lean);
            curve_the_way_it_leans(b, lean, 0);
            line_point *p = (line_point *)b->followed_path.data;
            p[16].speed = p[17].speed = -30.0f;
            if (c.row)
                p[7].speed = p[8].speed = -30.0f;
            ai_drive(b);
            // The steering that leans the bike further has the sign of the lean's opposite.
            float further = lean < 0.0f ? 1.0f : -1.0f;
            if (c.row)
                EXPECT_LT(b->steer * further, 0.0f) << c.what << " " << lean;
            else
                EXPECT_GT(b->steer * further, 0.5f) << c.what << " " << lean;
            dBodySetPosition(b->bodies[BODY_FRAME], 1000.0, 1.0, 1000.0);  // out of the next case
        }
    }
    race_tick = 0;
}

// Whether a rider at `own` ft/s along -z on the path of ready_to_drive, its path's samples at
// `airborne` (up to -1) in the air and its heights zigzagging from point `humps` on (if any),
// brakes for a rider at (x, z) moving at `speed` along -z.
static int brakes_for_rider_ahead(bare_world *w, float own, const int *airborne, float x, float z,
                                  float speed, int thrown, int humps = -1)
{
    bike *b = w->add_bike(0.0f, 0.0f);
    w->set_velocity(b, 0.0f, -own);
    ready_to_drive(b);
    line_point *p = (line_point *)b->followed_path.data;
    for (; *airborne >= 0; airborne++)
        p[*airborne].speed = -30.0f;
    if (humps >= 0)
        zigzag_heights(b, humps);
    bike *down = w->add_bike(x, z);
    w->set_velocity(down, 0.0f, -speed);
    down->crash_timer = thrown ? 400 : 0;
    ai_drive(b);
    int brakes = b->front_brake > 0.0f;
    dBodySetPosition(b->bodies[BODY_FRAME], 1000.0, 1.0, 1000.0);  // out of the next case
    dBodySetPosition(down->bodies[BODY_FRAME], 1000.0, 1.0, 1100.0);
    return brakes;
}

TEST_F(ai_way, a_rider_down_on_the_landing_of_a_jump_ahead_is_not_jumped_onto)
{
    race_start_tick = 0;
    race_tick = 20 * 128;
    // At 30 ft/s a second before a take-off (two samples in the air from point 14); the
    // landing beyond it is hidden behind the face. A rider thrown there, or standing there,
    // makes the rider brake to roll over the jump; one racing on, or one down beside another
    // stretch of the course, does not. At 40 ft/s, 16 ft from the take-off, the rider cannot
    // slow to roll over it (it would leave the face at 30 ft/s and land on the far side's
    // face): it takes the jump.
    struct { const char *what; float x, z, speed; int thrown, brakes; float own; } cases[] = {
        {"thrown on the landing", 0.0f, -48.0f, 0.0f, 1, 1, 30.0f},
        {"standing on the landing", 2.0f, -48.0f, 1.0f, 0, 1, 30.0f},
        {"racing on over the landing", 0.0f, -48.0f, 30.0f, 0, 0, 30.0f},
        {"thrown 30 ft beside the landing", 30.0f, -48.0f, 0.0f, 1, 0, 30.0f},
        {"thrown on the landing, too close to roll over", 0.0f, -48.0f, 0.0f, 1, 0, 40.0f},
    };
    const int take_off[] = {14, 15, -1};
    for (auto &c : cases)
        EXPECT_EQ(brakes_for_rider_ahead(this, c.own, take_off, c.x, c.z, c.speed, c.thrown), c.brakes)
            << c.what;
    race_tick = 0;
}

TEST_F(ai_way, a_rider_down_in_whoops_ahead_is_met_at_a_rolling_pace)
{
    race_start_tick = 0;
    race_tick = 20 * 128;
    // At 30 ft/s into whoops (a sample in the air every fourth point from 8 ft ahead), a rider
    // thrown 50 ft on, beyond the reach of the rider in the way: coming on at race speed the
    // rider found it too late to brake or swerve over the humps, and fell onto it. The humps
    // run on past a line's last sample in the air, and the pile lay there: a rider that has
    // just passed that sample (8 ft back) still meets a rider down ahead at a rolling pace,
    // one that passed it 32 ft back is on smooth ground. A slow rider's line over whoops has
    // no sample in the air, only heights that rise and fall from sample to sample.
    const int whoops[] = {12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, -1}, none[] = {-1};
    const int passed[] = {8, -1}, long_passed[] = {2, -1};
    struct { const char *what; const int *airborne; int humps; float x, z, speed; int thrown, brakes; } cases[] = {
        {"thrown in the whoops", whoops, -1, 0.0f, -50.0f, 0.0f, 1, 1},
        {"standing in the whoops", whoops, -1, 2.0f, -50.0f, 1.0f, 0, 1},
        {"racing on through the whoops", whoops, -1, 0.0f, -50.0f, 30.0f, 0, 0},
        {"thrown 30 ft beside the whoops", whoops, -1, 30.0f, -50.0f, 0.0f, 1, 0},
        {"thrown on smooth ground", none, -1, 0.0f, -50.0f, 0.0f, 1, 0},
        {"thrown past the whoops' last sample in the air", passed, -1, 0.0f, -42.0f, 0.0f, 1, 1},
        {"thrown far past the whoops", long_passed, -1, 0.0f, -42.0f, 0.0f, 1, 0},
        {"thrown in whoops that left no sample in the air", none, 12, 0.0f, -50.0f, 0.0f, 1, 1},
    };
    for (auto &c : cases)
        EXPECT_EQ(brakes_for_rider_ahead(this, 30.0f, c.airborne, c.x, c.z, c.speed, c.thrown, c.humps),
                  c.brakes)
            << c.what;
    race_tick = 0;
}
