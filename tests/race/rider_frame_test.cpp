// tests/race/rider_frame_test.cpp: packing and posing real bikes (a window for the plates).
#include "race/rider_frame.h"
#include "core/helpers.h"
#include "bike/body_query.h"
#include "../bike/bike_fixture.h"
#include <cmath>
#include "frame_bytes.h"

struct rider_frame_test : ride_world {};

static frame_bytes pack(const bike *b)
{
    frame_bytes f(RIDER_FRAME_BYTES);
    rider_frame_pack(b, f.data());
    return f;
}

// A bike in motion: leaning, steering, suspension working, wheels turned.
static bike *moving_bike(void)
{
    bike *b = ride_bike();
    bike_set_auto_shift(b, 1);
    ride(b, 2.5f, [](bike *k) {
        bike_set_throttle(k, 0.8f);
        bike_set_clutch(k, 1.0f);
        bike_set_steer(k, 0.3f);
    });
    return b;
}

static bike *second_bike(void)
{
    bike *b = bike_create("crf250(2009)", 1, "8", nullptr, nullptr, nullptr, nullptr);
    // Placed away from the first bike, so that a matching pose can only come from the applied
    // frame.
    bike_ride_place(b, FIELD_CENTRE - 100.0f, FIELD_CENTRE, 1.0f, 0.0f, 0.0f);
    return b;
}

// Type 5 is the full frame and type 4 the older, shorter one; 3 and -5 stand for types without a
// frame and give size 0.
TEST(rider_frame_size, by_type)
{
    EXPECT_EQ(rider_frame_size(5), 39);
    EXPECT_EQ(rider_frame_size(4), 26);
    EXPECT_EQ(rider_frame_size(3), 0);
    EXPECT_EQ(rider_frame_size(-5), 0);
}

TEST_F(rider_frame_test, round_trip_poses_every_body_within_the_quantisation)
{
    bike *a = moving_bike();
    frame_bytes fa = pack(a);
    bike *b = second_bike();
    rider_frame_apply(b, fa.data(), 5, 0);
    for (int i = 0; i < BIKE_BODIES; i++) {
        vec3 d = body_position(a->bodies[i]) - body_position(b->bodies[i]);
        EXPECT_LT(length(d), 0.05f) << "body " << i;
        const dReal *qa = dBodyGetQuaternion(a->bodies[i]), *qb = dBodyGetQuaternion(b->bodies[i]);
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // dropped. Above 0.999 the two rotations differ by less than about 5.2 degrees.
        double dotq = qa[0] * qb[0] + qa[1] * qb[1] + qa[2] * qb[2] + qa[3] * qb[3];
        EXPECT_GT(std::fabs(dotq), 0.999) << "body " << i;
    }
    // Packing the posed bike again shows what decoding lost: each field may move by two of its own
    // steps. Byte 36 is left out of the table because it holds several values in its bits, where a
    // small difference means nothing; it must match exactly.
    frame_bytes fb = pack(b);
    static const struct { int offset, bytes; } fields[] = {
        {0, 3}, {3, 3}, {6, 3}, {9, 2}, {11, 2}, {13, 2}, {15, 2}, {17, 1}, {18, 1}, {19, 1},
        {20, 2}, {22, 2}, {24, 2}, {26, 2}, {28, 2}, {30, 2}, {32, 2}, {34, 1}, {35, 1}, {37, 2},
    };
    for (auto &fl : fields) {
        long d = (long)field(fa, fl.offset, fl.bytes) - (long)field(fb, fl.offset, fl.bytes);
        EXPECT_LE(std::labs(d), 2) << "field at " << fl.offset;
    }
    EXPECT_EQ(fb[36], fa[36]);
    // The 16 bits span 0 to 32768 rpm, so one step is about 0.5 rpm or 0.052 rad/s.
    EXPECT_NEAR(b->engine_speed, a->engine_speed, 32768.0 * 2 * PI_DOUBLE / 60 / 65535 + 1e-3);
    bike_destroy(a);
    bike_destroy(b);
}

TEST_F(rider_frame_test, positions_and_rider_offset_are_clamped_to_their_ranges)
{
    bike *b = ride_bike();
    bike_translate(b, -FIELD_CENTRE - 100.0f, 2000.0f, 0.0f);  // x < 0, y above the field
    dBodyID rider = b->bodies[BODY_RIDER];
    vec3 p = body_position(b->bodies[BODY_FRAME]);
    // The rider's offset from the frame is stored over -16 to 16 on each axis. Here 30 clamps to
    // 0xFFFF and -30 to 0, while 3 fits and must come back within a thousandth.
    dBodySetPosition(rider, p.x + 30.0f, p.y - 30.0f, p.z + 3.0f);
    frame_bytes f = pack(b);
    EXPECT_EQ(field(f, 0, 3), 0u);
    EXPECT_EQ(field(f, 3, 3), 0xFFFFFFu);
    EXPECT_EQ(field(f, 20, 2), 0xFFFFu);
    EXPECT_EQ(field(f, 22, 2), 0u);
    EXPECT_NEAR(field(f, 24, 2) / 65535.0 * 32 - 16, 3.0, 1e-3);
    bike_destroy(b);
}

TEST_F(rider_frame_test, state_byte_and_engine_speed)
{
    bike *b = ride_bike();
    // A riding bike has the throttle in the high four bits, the dab in bit 3 and the gear in the
    // low three. Throttle 0.99 x 15 = 14.85 is cut to 14, and gear 9 is held to 6, giving 0xE6.
    // Low bits of 7 mean thrown, and the high bits then come from the crash timer instead of the
    // throttle. A speed of -1 skips the engine check.
    struct { int crash_timer, gear; float throttle, dab_timer, rpm; int state, speed; } cases[] = {
        {512, 2, 0.5f, 0.0f, 5000, 0xF7, -1},
        {1, 2, 0.5f, 0.0f, 5000, 0x07, -1},
        {0, 5, 1.0f, 0.5f, 40000, 0xFD, 0xFFFF},
        {0, 0, 0.0f, 0.0f, -300, 0x00, 0},
        {0, 9, 0.99f, 0.0f, 16384, 0xE6, 0x7FFF},
    };
    for (auto &c : cases) {
        b->crash_timer = c.crash_timer;
        b->gear = c.gear;
        b->throttle = c.throttle;
        b->dab_timer = c.dab_timer;
        b->engine_speed = c.rpm * 2.0f * PI / 60.0f;
        frame_bytes f = pack(b);
        EXPECT_EQ(f[36], c.state) << c.crash_timer << " " << c.gear;
        if (c.speed >= 0) {
            // 16384 rpm falls at 32767.5, between two steps, so a difference of one is allowed.
            EXPECT_NEAR((int)field(f, 37, 2), c.speed, 1) << c.rpm;
        }
    }
    b->crash_timer = 0;
    bike_destroy(b);
}

TEST_F(rider_frame_test, applying_the_state_byte)
{
    bike *b = ride_bike();
    b->info.gear_ratios[5] = -1.0f;  // a model without a sixth gear
    frame_bytes f = pack(b);
    // Full throttle, dab and gear 5, which this model lacks, so the gear drops to 4.
    f[36] = 0xFD;
    rider_frame_apply(b, f.data(), 5, 0);
    EXPECT_EQ(b->gear, 4);
    EXPECT_FLOAT_EQ(b->throttle, 1.0f);
    EXPECT_GT(b->dab_timer, 0.0f);
    EXPECT_EQ(b->crash_timer, 0);
    // Thrown: the high bits now give the crash timer, 15 becoming 128 ticks, and the throttle goes
    // to zero. With high bits of 0 the timer is still 1, so the rider does not count as riding.
    f[36] = 0xF7;
    rider_frame_apply(b, f.data(), 5, 0);
    EXPECT_EQ(b->crash_timer, 128);
    EXPECT_FLOAT_EQ(b->throttle, 0.0f);
    f[36] = 0x07;
    rider_frame_apply(b, f.data(), 5, 0);
    EXPECT_EQ(b->crash_timer, 1);
    f[36] = 0x32;  // riding again: back on the seat, the decoded rider pose kept
    rider_frame_apply(b, f.data(), 5, 0);
    EXPECT_EQ(b->crash_timer, 0);
    EXPECT_EQ(b->gear, 2);
    EXPECT_FLOAT_EQ(b->throttle, 3.0f / 15.0f);
    // The frames before this one threw the rider, so this checks that the change back to riding
    // ties the rider's body to its joint again.
    EXPECT_EQ(dJointGetBody(b->joints[JOINT_RIDER], 0), b->bodies[BODY_RIDER]);
    bike_destroy(b);
}

TEST_F(rider_frame_test, velocities_follow_the_move_over_the_tick_gap)
{
    bike *a = ride_bike();
    frame_bytes f0 = pack(a);
    bike_translate(a, 1.0f, 0.0f, -2.0f);
    dBodySetAngularVel(a->bodies[BODY_FRAME], 0, 0, 0);
    frame_bytes f1 = pack(a);
    bike *b = second_bike();
    // Velocities are worked out only while the race clock is above zero.
    race_tick = 10;
    dBodySetLinearVel(b->bodies[BODY_FRAME], 3.0, 4.0, 5.0);
    // A gap of 0 ticks sets the pose but leaves the velocity as it was.
    rider_frame_apply(b, f0.data(), 5, 0);
    vec3 kept = body_velocity(b->bodies[BODY_FRAME]);
    EXPECT_FLOAT_EQ(kept.x, 3.0f);
    EXPECT_FLOAT_EQ(kept.z, 5.0f);
    rider_frame_apply(b, f1.data(), 5, 1);
    vec3 v1 = body_velocity(b->bodies[BODY_FRAME]);
    // A move of 1 in one tick, at 128 ticks a second, is a speed of 128; -2 gives -256. The
    // rounding of the positions is multiplied by 128 as well, hence the wide tolerance.
    EXPECT_NEAR(v1.x, 128.0f, 0.5f);
    EXPECT_NEAR(v1.z, -256.0f, 0.5f);
    // Back to the starting pose without touching the velocity, so that the same move can be judged
    // over two ticks and give half the speed.
    rider_frame_apply(b, f0.data(), 5, 0);
    rider_frame_apply(b, f1.data(), 5, 2);
    vec3 v2 = body_velocity(b->bodies[BODY_FRAME]);
    EXPECT_NEAR(v2.x, v1.x / 2, 0.01f);
    EXPECT_NEAR(v2.z, v1.z / 2, 0.01f);
    vec3 w = body_angular_velocity(b->bodies[BODY_FRAME]);
    EXPECT_LT(length(w), 0.5f);
    race_tick = 0;
    rider_frame_apply(b, f0.data(), 5, 1);  // no velocities before the race clock runs
    // Going back by 1 in one tick would have given about -128; the 64 from before must remain.
    EXPECT_NEAR(body_velocity(b->bodies[BODY_FRAME]).x, v2.x, 1e-4f);
    bike_destroy(a);
    bike_destroy(b);
}

TEST_F(rider_frame_test, old_26_byte_frame_puts_the_rider_on_its_slide)
{
    bike *a = moving_bike();
    frame_bytes f = pack(a);
    // The old frame shares the first 20 bytes and the last five. A single byte for the place on
    // the slide stands in for the 14 bytes of rider offset and rotation: 39 - 14 + 1 = 26.
    frame_bytes old(f.begin(), f.begin() + 20);
    old.push_back(128);
    old.push_back(f[34]);
    old.push_back(f[35]);
    old.push_back(f[36]);
    old.push_back(f[37]);
    old.push_back(f[38]);
    ASSERT_EQ((int)old.size(), RIDER_FRAME_OLD_BYTES);
    bike *b = second_bike();
    rider_frame_apply(b, old.data(), 4, 0);
    const bike_info &m = b->info;
    vec3 dir = normalise(v3(m.rider_slide_direction));
    float along = m.rider_slide_min + 128.0f / 255.0f * (m.rider_slide_max - m.rider_slide_min);
    // Slide byte 128 is 128/255, just past the middle between the slide's ends. The offset is in
    // the frame's own axes, so body_point turns it into a place in the world.
    vec3 want = body_point(b->bodies[BODY_FRAME], v3(m.rider_centre) - v3(m.frame_centre) + dir * along);
    EXPECT_LT(length(body_position(b->bodies[BODY_RIDER]) - want), 1e-3f);
    EXPECT_LT(length(body_position(b->bodies[BODY_FRAME]) - body_position(a->bodies[BODY_FRAME])), 0.01f);
    const dReal *rf = dBodyGetRotation(b->bodies[BODY_FRAME]), *rr = dBodyGetRotation(b->bodies[BODY_RIDER]);
    // The old frame has no rotation for the rider, who therefore takes that of the bike's frame.
    for (int i = 0; i < 12; i++)
        EXPECT_NEAR(rf[i], rr[i], 1e-6) << i;
    EXPECT_NEAR(b->engine_speed, a->engine_speed, 1.0f);
    bike_destroy(a);
    bike_destroy(b);
}
