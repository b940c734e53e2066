// tests/bike/ride_test.cpp: what a rider notices, with the physics running.
#include "bike/collide.h"
#include "bike/riding_aid_presets.h"
#include "bike/dynamics.h"
#include "bike/drivetrain.h"
#include "bike_fixture.h"
#include "core/collision_shape.h"
#include <cmath>
#include <vector>

// Runs whole bikes through the physics and checks what comes out as speed, lean, gear and crash
// state, mostly within loose bounds and not as exact values. The longer tests pass `ride` a
// callback that sets the controls on every tick and often samples a running extreme as well. The
// crash tests instead place the bike, set body velocities by hand and call one detection or
// collision function directly, so no physics step alters the speeds before they are judged. Those
// tests reuse one bike across their cases and depend on `bike_ride_place` to reseat a rider thrown
// by an earlier case.
struct bike_ride : ride_world {};

// Clutch 1 is the lever let go, fully engaged. Without that call the throttle would only spin the
// engine free, as in the rev limit test.
static void full_throttle(bike *b)
{
    bike_set_throttle(b, 1);
    bike_set_clutch(b, 1);
}

// The speed at which the engine reaches its limit in gear g, on the unloaded rear tyre.
static float limited_speed(const bike *b, int g)
{
    // 9.5493 is 60 / (2 pi), so 13750 rpm is about 1440 rad/s at the crank; the gear's total
    // reduction brings that down to wheel speed.
    float omega = 13750.0f / 9.549296585513721f / bike_total_reduction(b, g);
    return omega * (b->info.rear_ring_radius + b->info.rear_tyre_radius);
}

TEST_F(bike_ride, the_engine_idles_and_holds_its_rev_limit)
{
    bike *b = ride_bike();
    ride(b, 1.5f);
    float idle = bike_get_rpm(b);
    ride(b, 0.5f);
    EXPECT_GT(idle, 500.0f);
    EXPECT_LT(idle, 1750.0f);
    // Half a second later the engine speed may differ by at most 100 rpm, so an idle that is still
    // climbing or dying fails even inside the wide band above.
    EXPECT_NEAR(bike_get_rpm(b), idle, 100.0f);
    float highest = 0;
    ride(b, 2.0f, [&](bike *k) {
        bike_set_throttle(k, 1);  // clutch lever pulled: the engine spins free
        highest = std::fmax(highest, bike_get_rpm(k));
    });
    EXPECT_LT(highest, 14250.0f);
    EXPECT_GT(bike_get_rpm(b), 13000.0f);
    // The bike must not creep while the engine screams, which shows that the open clutch passes no
    // drive.
    EXPECT_NEAR(bike_forward_speed(b), 0.0f, 0.5f);
    bike_destroy(b);
}

TEST_F(bike_ride, each_gear_tops_out_where_gearing_meets_the_rev_limit)
{
    for (int g = 0; g < 2; g++) {
        bike *b = ride_bike();
        // Gears count from 0, so this covers first and second. Automatic shifting is not switched
        // on here, and the check after the ride confirms that the gear stayed put.
        b->gear = g;
        ride(b, 5.0f, full_throttle);
        EXPECT_EQ(b->gear, g);
        EXPECT_NEAR(bike_forward_speed(b), limited_speed(b, g), 0.08f * limited_speed(b, g)) << g;
        EXPECT_GT(bike_get_rpm(b), 12500.0f) << g;
        EXPECT_LT(bike_get_rpm(b), 14250.0f) << g;
        bike_destroy(b);
    }
}

TEST_F(bike_ride, automatic_shifting_goes_up_through_the_gears)
{
    bike *b = ride_bike();
    bike_set_auto_shift(b, 1);
    int highest = 0;
    ride(b, 6.0f, [&](bike *k) {
        full_throttle(k);
        highest = k->gear > highest ? k->gear : highest;
    });
    EXPECT_GE(highest, 3);
    EXPECT_EQ(b->gear, highest);  // no shift back down while accelerating
    EXPECT_GT(bike_forward_speed(b), 1.5f * limited_speed(b, 0));
    bike_destroy(b);
}

// The configurations build on each other: arcade is the stability 100 preset with the arcade
// switch added.
enum aids { AIDS_DEFAULT, AIDS_STABILITY_100, AIDS_ARCADE };

static void apply_aids(bike *b, aids kind)
{
    if (kind == AIDS_DEFAULT)
        return;
    bike_set_riding_aids(b, riding_aid_presets[RIDING_AID_LEVELS - 1]);  // stability 100
    bike_set_arcade(b, kind == AIDS_ARCADE);
}

TEST_F(bike_ride, stays_upright_at_speed_with_each_riding_aid_configuration)
{
    for (aids kind : {AIDS_DEFAULT, AIDS_STABILITY_100, AIDS_ARCADE}) {
        bike *b = ride_bike();
        apply_aids(b, kind);
        bike_set_auto_shift(b, 1);
        bike_launch(b, 40.0f, 2);
        int tick = 0;
        float worst = 0, nudged = 0;
        ride(b, 8.0f, [&](bike *k) {
            // Ticks last 1/128 s. The steering nudge covers ticks 129 to 159, about a quarter
            // second, and the lean it causes is collected up to tick 384, the 3 s mark.
            if (tick > 128 && tick <= 384)
                nudged = std::fmax(nudged, std::fabs(body_lean_angle(k->bodies[BODY_FRAME])));
            bike_set_throttle(k, 0.6f);
            bike_set_clutch(k, 1);
            bike_set_steer(k, tick > 128 && tick < 160 ? 0.3f : 0.0f);  // a nudge at 1 s
            // The counter advances here, in the last use of the callback, so that all the windows
            // above see the same tick number. From tick 385 on, the bike has had its time to
            // recover and the worst lean counts.
            if (tick++ > 384)
                worst = std::fmax(worst, std::fabs(body_lean_angle(k->bodies[BODY_FRAME])));
        });
        EXPECT_EQ(b->crash_timer, 0) << kind;
        EXPECT_EQ(b->crashed, 0) << kind;
        EXPECT_GT(nudged, 0.05f) << kind;  // the nudge leaned the bike
        EXPECT_LT(worst, 0.3f) << kind;    // and it came back up
        EXPECT_GT(bike_forward_speed(b), 40.0f) << kind;
        bike_destroy(b);
    }
}

TEST_F(bike_ride, stands_at_rest_with_the_automatic_dab_and_falls_without)
{
    for (int dab = 0; dab < 2; dab++) {
        bike *b = ride_bike("crf250(2009)", 0.15f);
        bike_set_auto_dab(b, dab);
        ride(b, 4.0f);
        float lean = std::fabs(body_lean_angle(b->bodies[BODY_FRAME]));
        if (dab) {
            EXPECT_LT(lean, 0.35f);
            // A foot on the ground adds 1/16 a tick against a decay of 1/32, up to 1. More than
            // half therefore means that the foot was down within the last few ticks and is what
            // holds the bike up.
            EXPECT_GT(b->dab_timer, 0.5f);
        } else {
            EXPECT_GT(lean, 0.9f);
        }
        bike_destroy(b);
    }
}

// The rider's velocity relative to the frame, with a history that shows no acceleration.
static void rider_moving(bike *b, vec3 relative)
{
    vec3 v = body_velocity(b->bodies[BODY_FRAME]) + relative;
    dBodySetLinearVel(b->bodies[BODY_RIDER], v.x, v.y, v.z);
    // Every slot gets the same value, so it does not matter which one is the oldest. Four ticks
    // are 1/32 s, in which 32 ft/s^2 amounts to the 1 ft/s added here.
    for (auto &h : b->rider_velocity_history)
        v3_store(h, v + vec3{0, 1, 0});  // cancels gravity's 32 ft/s^2 over the four ticks
}

TEST_F(bike_ride, the_rider_is_thrown_above_the_crash_thresholds_and_not_below)
{
    bike *b = ride_bike();
    struct {
        float relative, acceleration, bump;
        // The cases sit in pairs just below and just above each limit: 31 ft/s relative to the
        // frame, and 1376 ft/s^2. The last one is well over the speed limit but has a negative
        // bump timer, which keeps the rider on.
        int thrown;
    } cases[] = {
        {31.0f, 0, 0, 0}, {31.1f, 0, 0, 1}, {0, 1376, 0, 0}, {0, 1377, 0, 1}, {40.0f, 0, -5, 0},
    };
    for (auto &c : cases) {
        bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, 0, 0, 0);
        rider_moving(b, {c.relative, 0, 0});
        if (c.acceleration > 0) {
            dBodySetLinearVel(b->bodies[BODY_RIDER], 0, 0, 0);
            // Works backwards from the wanted acceleration. For 1376 the old velocity is (32 -
            // 1376) / 32 = -42 ft/s; reaching 0 in 1/32 s is 1344 ft/s^2, and gravity's 32 makes
            // 1376.
            for (auto &h : b->rider_velocity_history)
                v3_store(h, {0, (32.0f - c.acceleration) / 32.0f, 0});
        }
        b->bump_timer = c.bump;
        bike_detect_crash(b);
        EXPECT_EQ(b->crash_timer, c.thrown ? CRASH_TICKS : 0) << c.relative << " " << c.acceleration;
        // A thrown rider's joint is detached and has no first body, so the joint must agree with
        // the timer.
        EXPECT_EQ(dJointGetBody(b->joints[JOINT_RIDER], 0) == nullptr, c.thrown);
    }
    bike_destroy(b);
}

// Puts the rider body against the ground, head down or up, moving sideways at speed.
static void rider_on_ground(bike *b, int head_down, float speed)
{
    bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, 0, 0, 0);
    dBodyID rider = b->bodies[BODY_RIDER];
    // Half a turn about the z axis puts the head down. Setting the rotation leaves the position
    // alone, so the height is set separately, lower for the inverted body.
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 0, 1, head_down ? 3.1415927 : 0);
    dBodySetRotation(rider, r);
    const dReal *p = dBodyGetPosition(rider);
    dBodySetPosition(rider, p[0], head_down ? 0.5 : 0.9, p[2]);
    dBodySetLinearVel(rider, speed, 0, 0);
}

TEST_F(bike_ride, a_head_down_rider_hitting_the_ground_is_thrown_above_5_ft_per_second)
{
    bike *b = ride_bike();
    struct { int head_down; float speed; int thrown; } cases[] = {
        {1, 4, 0}, {1, 6, 1}, {0, 20, 0},
    };
    for (auto &c : cases) {
        rider_on_ground(b, c.head_down, c.speed);
        EXPECT_EQ(bike_collide_terrain(b), 1);
        // No step runs here, so the contact joints just made have to be removed by hand before the
        // next case adds its own.
        dJointGroupEmpty(contact_group);
        EXPECT_EQ(b->crash_timer, c.thrown ? CRASH_TICKS : 0) << c.head_down << " " << c.speed;
        EXPECT_EQ(b->crashed, 1);  // the rider's body touched the ground either way
    }
    bike_destroy(b);
}

TEST_F(bike_ride, a_rider_hitting_a_fixed_object_is_thrown_above_20_ft_per_second)
{
    bike *b = ride_bike();
    collision_shape *post = collision_shape_instance("@generic_frame.shp");
    ASSERT_NE(post, nullptr);
    static const float IDENTITY[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The third case starts with a rider already thrown: a harder hit must leave the running timer
    // at 300 and not start it again.
    struct { float speed; int timer_before, timer_after; } cases[] = {
        {19, 0, 0}, {21, 0, CRASH_TICKS}, {40, 300, 300},
    };
    for (auto &c : cases) {
        bike_ride_place(b, FIELD_CENTRE, FIELD_CENTRE, 0, 0, 0);
        b->crash_timer = c.timer_before;
        dBodyID rider = b->bodies[BODY_RIDER];
        dBodySetLinearVel(rider, 0, 0, -c.speed);
        // The shape is centred on the rider's own position, so they overlap from the start and
        // only the speed decides the outcome.
        int mask = bike_collide_shape(b, post, nullptr, body_position(rider), IDENTITY);
        dJointGroupEmpty(contact_group);
        EXPECT_TRUE(mask & PART_RIDER) << c.speed;
        EXPECT_EQ(b->crash_timer, c.timer_after) << c.speed;
    }
    free(post);
    bike_destroy(b);
}

TEST_F(bike_ride, a_thrown_rider_is_put_back_on_the_seat_after_resting)
{
    bike *b = ride_bike();
    bike_set_auto_dab(b, 1);
    ride(b, 0.5f);
    rider_throw(b);
    int back = -1, tick = 0;
    ride(b, 12.0f, [&](bike *k) {
        // Keeps only the first tick at which the timer has run out. If that never happens `back`
        // stays -1, which the assertion below also rejects.
        if (back < 0 && k->crash_timer == 0)
            back = tick;
        tick++;
    });
    ASSERT_GE(back, CRASH_TICKS) << "the timer counts only while the rider rests";
    dBodyID frame = b->bodies[BODY_FRAME], rider = b->bodies[BODY_RIDER];
    EXPECT_EQ(dJointGetBody(b->joints[JOINT_RIDER], 0), rider);
    // Both centres are given in the same model coordinates, while `body_point` takes an offset
    // from the frame body's own centre, hence the subtraction.
    vec3 seat = body_point(frame, v3(b->info.rider_centre) - v3(b->info.frame_centre));
    EXPECT_LT(length(body_position(rider) - seat), 1.0f);
    EXPECT_EQ(b->crash_timer, 0);
    bike_destroy(b);
}

static std::vector<double> ride_record(void)
{
    // Automatic shifts are decided on ticks divisible by 32, so both rides must start from the
    // same count or they would shift at different moments.
    race_tick = 0;
    bike *b = ride_bike();
    bike_set_auto_shift(b, 1);
    int tick = 0;
    ride(b, 3.0f, [&](bike *k) {
        bike_set_throttle(k, 0.8f);
        bike_set_clutch(k, 1);
        // One full weave takes about 314 ticks, or 2.5 s, so the 3 s ride steers both ways.
        bike_set_steer(k, std::sin((float)tick++ * 0.02f) * 0.3f);
    });
    std::vector<double> state;
    // Takes nine numbers per body. The values are copied because the pointers lead into bodies
    // that are destroyed with the bike.
    for (dBodyID body : b->bodies)
        for (const dReal *v : {dBodyGetPosition(body), dBodyGetLinearVel(body), dBodyGetAngularVel(body)})
            state.insert(state.end(), v, v + 3);
    state.push_back(b->engine_speed);
    bike_destroy(b);
    return state;
}

TEST_F(bike_ride, the_same_input_gives_the_same_ride_bit_for_bit)
{
    std::vector<double> first = ride_record(), second = ride_record();
    ASSERT_EQ(first.size(), second.size());
    // Comparing bytes allows no tolerance at all: a difference in the last bit, or between 0 and
    // -0, fails.
    EXPECT_EQ(0, memcmp(first.data(), second.data(), first.size() * sizeof(double)));
}

TEST_F(bike_ride, backing_up_walks_the_bike_backwards_at_walking_pace)
{
    bike *b = ride_bike();
    ride(b, 0.5f);
    float slowest = 0;
    ride(b, 3.0f, [&](bike *k) {
        bike_set_back_up(k, 1);
        // Backwards is negative, so the minimum is the fastest reverse speed reached; it must
        // never pass 4.5 ft/s, even briefly.
        slowest = std::fmin(slowest, bike_forward_speed(k));
    });
    EXPECT_LT(bike_forward_speed(b), -0.5f);
    EXPECT_GT(slowest, -4.5f);
    EXPECT_LT(std::fabs(body_lean_angle(b->bodies[BODY_FRAME])), 0.2f);  // on its feet
    bike_destroy(b);
}
