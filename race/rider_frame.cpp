// race/rider_frame.cpp: packing a bike into a rider frame and posing a bike from one.
#include "race/rider_frame.h"
#include "core/helpers.h"
#include "race/race.h"
#include "bike/bike.h"
#include "bike/collide.h"
#include "bike/dab.h"
#include "bike/physics_world.h"
#include "bike/body_query.h"
#include "terrain/terrain.h"
#include <cmath>


// Fixed point of n bytes over 0..1, floored.
static void put_fixed(uint8_t *p, int bytes, float fraction)
{
    // The largest number the bytes hold stands for 1. Half in one byte is floor(127.5) = 127,
    // which get_fixed reads back as 127/255, about 0.498.
    uint32_t max = bytes == 3 ? 0xFFFFFFu : bytes == 2 ? 0xFFFFu : 0xFFu;
    float v = std::floor(clampf(fraction, 0.0f, 1.0f) * (float)max);
    uint32_t n = v >= (float)max ? max : (uint32_t)v;
    // Low byte first, whatever the machine's byte order; get_fixed and the history's read_le
    // depend on it.
    for (int i = 0; i < bytes; i++)
        p[i] = (uint8_t)(n >> (8 * i));
}

// Divides by the same maximum put_fixed multiplies by, so both ends of the range come back exactly
// and values between lose less than one step.
static float get_fixed(const uint8_t *p, int bytes)
{
    uint32_t max = bytes == 3 ? 0xFFFFFFu : bytes == 2 ? 0xFFFFu : 0xFFu;
    uint32_t n = 0;
    for (int i = 0; i < bytes; i++)
        n |= (uint32_t)p[i] << (8 * i);
    return (float)n / (float)max;
}

static void put_quaternion(uint8_t *p, const dReal *q)
{
    // Each component goes from -1..1 to 0..1 in 16 bits. Zero becomes 32767 and reads back
    // slightly negative, so an unpacked quaternion is only nearly of unit length;
    // dBodySetQuaternion normalises it.
    for (int i = 0; i < 4; i++)
        put_fixed(p + 2 * i, 2, (clampf((float)q[i], -1.0f, 1.0f) + 1.0f) * 0.5f);
}

static void get_quaternion(const uint8_t *p, dQuaternion q)
{
    for (int i = 0; i < 4; i++)
        q[i] = get_fixed(p + 2 * i, 2) * 2.0f - 1.0f;
}

int rider_frame_size(int type)
{
    return type == 5 ? RIDER_FRAME_BYTES : type == 4 ? RIDER_FRAME_OLD_BYTES : 0;
}

// One byte holds the controls: gear in bits 0..2, dab in bit 3, throttle in the high four bits.
// Low bits of 7 mean a crash instead, and the high bits then carry the crash timer.
static uint8_t pack_state(const bike *b)
{
    if (b->crash_timer > 0) {
        // Scales timers 1..128 to levels 0..15, longer ones staying at 15. A timer of 64 gives 945
        // / 127 = 7, which apply_state turns back into 60.
        int level = (b->crash_timer * 15 - 15) / 127;
        return (uint8_t)((level > 15 ? 15 : level) << 4 | 7);
    }
    // The gear must stay at 6 or below, since 7 is the crash mark.
    int gear = b->gear < 0 ? 0 : b->gear > 6 ? 6 : b->gear;
    int throttle = (int)(b->throttle * 15.0f);
    throttle = throttle < 0 ? 0 : throttle > 15 ? 15 : throttle;
    return (uint8_t)(throttle << 4 | (b->dab_timer > 0.0f ? 8 : 0) | gear);
}

void rider_frame_pack(const bike *b, uint8_t out[RIDER_FRAME_BYTES])
{
    // A field size of zero would divide by zero below.
    const float S = track_terrain->field_size > 0.0f ? track_terrain->field_size : 1.0f;
    const float H = track_terrain->min_height;
    dBodyID frame = b->bodies[BODY_FRAME], rider = b->bodies[BODY_RIDER];
    vec3 p = body_position(frame);
    put_fixed(out + 0, 3, clampf(p.x, 0.0f, S) / S);
    // Height is stored over a span as long as the field's side, starting at the lowest ground;
    // anything outside is clamped.
    put_fixed(out + 3, 3, (clampf(p.y, H, H + S) - H) / S);
    put_fixed(out + 6, 3, clampf(p.z, 0.0f, S) / S);
    put_quaternion(out + 9, dBodyGetQuaternion(frame));
    float steer = clampf((float)dJointGetHingeAngle(b->joints[JOINT_STEERING_HEAD]), -PI / 4, PI / 4);
    put_fixed(out + 17, 1, (steer + PI / 4) * (2.0f / PI));
    // Swingarm angle and fork slide both run from minus their travel to 0, so 1 means no
    // displacement. Without travel 1 is stored, avoiding a division by zero.
    float T = b->info.swingarm_travel, F = b->info.fork_travel;
    float arm = clampf((float)dJointGetHingeAngle(b->joints[JOINT_SWINGARM_PIVOT]), -T, 0.0f);
    put_fixed(out + 18, 1, T > 0.0f ? (arm + T) / T : 1.0f);
    float fork = clampf((float)dJointGetSliderPosition(b->joints[JOINT_FORK_SLIDER]), -F, 0.0f);
    put_fixed(out + 19, 1, F > 0.0f ? (fork + F) / F : 1.0f);
    // The rider is stored as an offset from the frame along the world axes, at most 16 each way. A
    // thrown rider further off is held at that limit.
    vec3 d = body_position(rider) - p;
    put_fixed(out + 20, 2, (clampf(d.x, -16.0f, 16.0f) + 16.0f) / 32.0f);
    put_fixed(out + 22, 2, (clampf(d.y, -16.0f, 16.0f) + 16.0f) / 32.0f);
    put_fixed(out + 24, 2, (clampf(d.z, -16.0f, 16.0f) + 16.0f) / 32.0f);
    put_quaternion(out + 26, dBodyGetQuaternion(rider));
    for (int i = 0; i < 2; i++) {
        float a = (float)dJointGetHingeAngle(b->joints[i == 0 ? JOINT_FRONT_AXLE : JOINT_REAR_AXLE]);
        put_fixed(out + 34 + i, 1, (clampf(a, -PI, PI) + PI) / (2.0f * PI));
    }
    out[36] = pack_state(b);
    // Radians per second become revolutions per minute, in steps of about half a revolution; 32768
    // and above all store the maximum.
    float rpm = b->engine_speed * 60.0f / (2.0f * PI);
    put_fixed(out + 37, 2, clampf(rpm, 0.0f, 32768.0f) / 32768.0f);
}

// The rotation of body axes r1 followed by a turn about the body's own axis.
static void rotation_then_turn(const dReal *r1, float ax, float ay, float az, float angle,
                               dMatrix3 out)
{
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, ax, ay, az, angle);
    // The turn is multiplied on the right, so its axis is read in the body's own axes, not the
    // world's.
    dMultiply0(out, r1, turn, 3, 3, 3);
}

static void copy_quaternion(dQuaternion to, const dReal *from)
{
    for (int i = 0; i < 4; i++)
        to[i] = from[i];
}

static void place(dBodyID body, vec3 position, const dReal *rotation)
{
    dBodySetPosition(body, position.x, position.y, position.z);
    dBodySetRotation(body, rotation);
}

// Axis times angle (0..pi) of the turn from orientation a to orientation b.
static vec3 rotation_vector(const dQuaternion a, const dQuaternion b)
{
    // Relative quaternion conj(a) * b, in world terms b * conj(a).
    double w = b[0] * a[0] + b[1] * a[1] + b[2] * a[2] + b[3] * a[3];
    double x = -b[0] * a[1] + b[1] * a[0] - b[2] * a[3] + b[3] * a[2];
    double y = -b[0] * a[2] + b[1] * a[3] + b[2] * a[0] - b[3] * a[1];
    double z = -b[0] * a[3] - b[1] * a[2] + b[2] * a[1] + b[3] * a[0];
    // A quaternion and its negative are the same orientation. Flipping to positive w picks the
    // shorter turn, which keeps the angle within pi.
    if (w < 0) {
        w = -w; x = -x; y = -y; z = -z;
    }
    double s = std::sqrt(x * x + y * y + z * z);
    // With hardly any turn the axis is undefined, and dividing by s would blow up.
    if (s < 1e-12)
        return {0.0f, 0.0f, 0.0f};
    double angle = 2.0 * std::atan2(s, w);
    return {(float)(x / s * angle), (float)(y / s * angle), (float)(z / s * angle)};
}

// Poses the bodies from the frame outward: steering and swingarm from the frame, lower fork from
// the steering, wheels from fork and swingarm. Each step reads the pose just given to its parent,
// so the order matters.
static void pose_bodies(bike *b, const uint8_t *f, int type)
{
    const bike_info &m = b->info;
    const float S = track_terrain->field_size, H = track_terrain->min_height;
    dBodyID frame = b->bodies[BODY_FRAME];
    dBodySetPosition(frame, get_fixed(f, 3) * S, get_fixed(f + 3, 3) * S + H, get_fixed(f + 6, 3) * S);
    dQuaternion q;
    get_quaternion(f + 9, q);
    dBodySetQuaternion(frame, q);
    const dReal *frame_r = dBodyGetRotation(frame);
    vec3 frame_centre = v3(m.frame_centre);

    dMatrix3 r;
    float s = get_fixed(f + 17, 1) * (PI / 2) - PI / 4;
    vec3 steer_axis = v3(m.steering_centre) - v3(m.lower_fork_centre);
    rotation_then_turn(frame_r, steer_axis.x, steer_axis.y, steer_axis.z, s, r);
    dBodyID steering = b->bodies[BODY_STEERING];
    place(steering, body_point(frame, v3(m.steering_centre) - frame_centre), r);

    float T = m.swingarm_travel;
    float a = get_fixed(f + 18, 1) * T - T;
    vec3 arm = v3(m.swingarm_centre) - v3(m.swingarm_pivot);
    float c = std::cos(a), sn = std::sin(a);
    // Turns the arm about the x axis through its pivot. At angle 0 this gives back the swingarm
    // centre of the model.
    vec3 q_arm = {m.swingarm_centre[0], m.swingarm_pivot[1] + c * arm.y - sn * arm.z,
                  m.swingarm_pivot[2] + sn * arm.y + c * arm.z};
    rotation_then_turn(frame_r, 1.0f, 0.0f, 0.0f, a, r);
    dBodyID swingarm = b->bodies[BODY_SWINGARM];
    place(swingarm, body_point(frame, q_arm - frame_centre), r);

    float F = m.fork_travel;
    float p = get_fixed(f + 19, 1) * F - F;
    vec3 e = v3(m.lower_fork_centre) - v3(m.steering_centre);
    float el = length(e);
    // The slide shortens the distance from steering to lower fork: with el = 2 and p = -0.5 the
    // fork sits at 1.5. The test avoids dividing by a zero length.
    vec3 slide = el > 0.0f ? e + e * (p / el) : e;
    dBodyID lower_fork = b->bodies[BODY_LOWER_FORK];
    place(lower_fork, body_point(steering, slide), dBodyGetRotation(steering));

    dBodyID rider = b->bodies[BODY_RIDER];
    // Type 5 spends 14 bytes on the rider's offset and orientation, type 4 a single byte on its
    // slide, so the wheel bytes start at different offsets.
    const uint8_t *wheels = f + (type == 5 ? 34 : 21);
    if (type == 5) {
        vec3 fp = body_position(frame);
        dBodySetPosition(rider, fp.x + get_fixed(f + 20, 2) * 32.0f - 16.0f,
                         fp.y + get_fixed(f + 22, 2) * 32.0f - 16.0f,
                         fp.z + get_fixed(f + 24, 2) * 32.0f - 16.0f);
        get_quaternion(f + 26, q);
        dBodySetQuaternion(rider, q);
    } else {
        // In the old type the rider has no orientation of its own: it moves along the slide
        // direction and turns with the frame.
        vec3 dir = normalise(v3(m.rider_slide_direction));
        float along = m.rider_slide_min + get_fixed(f + 20, 1) * (m.rider_slide_max - m.rider_slide_min);
        place(rider, body_point(frame, v3(m.rider_centre) - frame_centre + dir * along), frame_r);
    }

    float w = get_fixed(wheels, 1) * 2.0f * PI - PI;
    rotation_then_turn(dBodyGetRotation(lower_fork), -1.0f, 0.0f, 0.0f, w, r);
    place(b->bodies[BODY_FRONT_WHEEL],
          body_point(lower_fork, v3(m.front_wheel_centre) - v3(m.lower_fork_centre)), r);
    w = get_fixed(wheels + 1, 1) * 2.0f * PI - PI;
    rotation_then_turn(dBodyGetRotation(swingarm), -1.0f, 0.0f, 0.0f, w, r);
    place(b->bodies[BODY_REAR_WHEEL],
          body_point(swingarm, v3(m.rear_wheel_centre) - v3(m.swingarm_centre)), r);
}

static void apply_state(bike *b, uint8_t state)
{
    int dab_flag;
    if ((state & 7) == 7) {
        // The throw happens only on the first crash frame; later ones find the timer already
        // running.
        if (b->crash_timer == 0)
            rider_throw(b);
        dJointAttach(b->joints[JOINT_RIDER], nullptr, nullptr);
        b->throttle = 0.0f;
        // The added 1 keeps the timer above zero at level 0, so the bike still counts as crashed.
        b->crash_timer = (state >> 4) * 127 / 15 + 1;
        dab_flag = 1;
    } else {
        // The first frame after a crash joins the rider to the frame again. The rider is put at
        // its model place for the attach, then returned to the pose pose_bodies gave it. That pose
        // is copied first, because ODE returns a pointer to the body's own quaternion, which place
        // overwrites.
        if (b->crash_timer > 0) {
            dBodyID frame = b->bodies[BODY_FRAME], rider = b->bodies[BODY_RIDER];
            vec3 thrown = body_position(rider);
            dQuaternion q;
            copy_quaternion(q, dBodyGetQuaternion(rider));
            place(rider, body_point(frame, v3(b->info.rider_centre) - v3(b->info.frame_centre)),
                  dBodyGetRotation(frame));
            dJointAttach(b->joints[JOINT_RIDER], rider, frame);
            dBodySetPosition(rider, thrown.x, thrown.y, thrown.z);
            dBodySetQuaternion(rider, q);
        }
        b->crash_timer = 0;
        // Gear 6 is lowered to 5, then the loop steps down past gears without a ratio. If gear 5
        // has none and gear 4 has one, the result is 4.
        int gear = (state & 7) < 5 ? (state & 7) : 5;
        while (gear > 0 && b->info.gear_ratios[gear] <= 0.0f)
            gear--;
        b->gear = gear;
        b->throttle = clampf((float)(state >> 4) / 15.0f, 0.0f, 1.0f);
        dab_flag = (state & 8) != 0;
    }
    crashed_feet_tick(b);
    if (dab_flag)
        b->dab_timer = std::fmin(b->dab_timer + 8.0f * tick_seconds, 1.0f);
}

void rider_frame_apply(bike *b, const uint8_t *frame, int type, int tick_gap)
{
    if (type != 4 && type != 5)
        return;
    dQuaternion before[BIKE_BODIES];
    int derive = tick_gap > 0 && race_tick > 0;
    // Orientations must be copied before pose_bodies overwrites them.
    if (derive)
        for (int i = 0; i < BIKE_BODIES; i++)
            copy_quaternion(before[i], dBodyGetQuaternion(b->bodies[i]));
    pose_bodies(b, frame, type);
    // The state byte and two bytes of engine speed end both types: 36 + 3 = 39 and 23 + 3 = 26.
    const uint8_t *tail = frame + (type == 5 ? 36 : 23);
    apply_state(b, tail[0]);
    b->engine_speed = get_fixed(tail + 1, 2) * 32768.0f * 2.0f * PI / 60.0f;
    if (derive) {
        float dt = (float)tick_gap * tick_seconds;
        for (int i = 0; i < BIKE_BODIES; i++) {
            dBodyID body = b->bodies[i];
            // The move is measured from the last applied frame, so tick_gap must be the ticks
            // since that one; a wrong gap scales the velocities.
            vec3 v = (body_position(body) - v3(b->last_applied_position[i])) * (1.0f / dt);
            dBodySetLinearVel(body, v.x, v.y, v.z);
            vec3 w = rotation_vector(before[i], dBodyGetQuaternion(body)) * (1.0f / dt);
            dBodySetAngularVel(body, w.x, w.y, w.z);
        }
    }
    // Stored even when no velocities were derived, to give the next call its starting point.
    for (int i = 0; i < BIKE_BODIES; i++)
        v3_store(b->last_applied_position[i], body_position(b->bodies[i]));
}
