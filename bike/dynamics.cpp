// bike/dynamics.cpp: crash detection, the thrown rider, low-speed aids, rider coupling and
// suspension of one tick.
#include "bike/dynamics.h"
#include "core/helpers.h"
#include "bike/collide.h"
#include "bike/contacts.h"
#include "bike/dab.h"
#include "bike/drivetrain.h"
#include "bike/physics_world.h"
#include "bike/rider_pose.h"
#include "core/game_state.h"
#include <cstring>

// Works out the forces of one tick for bike and rider before the physics world steps.
// bike_dynamics_tick fixes the order: crash detection, the thrown rider, low-speed aids, rider
// coupling, suspension, roll control, drivetrain and dab. Most of these act through short-lived
// joints in contact_group, through motor limits on the bike's joints, or through forces added to
// the bodies. crash_timer decides whether the rider is thrown and how far the recovery has come,
// while dab and the brakes are changed for the length of a tick and then put back.
static const int SOFT_MODE = dContactSoftERP | dContactSoftCFM;

// The rotation is stored as three rows of four, so 1, 5 and 9 form its second column: the body's y
// axis in world space.
static vec3 frame_up(const bike *b)
{
    const dReal *r = dBodyGetRotation(b->bodies[BODY_FRAME]);
    return {(float)r[1], (float)r[5], (float)r[9]};
}

vec3 frame_back(const bike *b)
{
    const dReal *r = dBodyGetRotation(b->bodies[BODY_FRAME]);
    return {(float)r[2], (float)r[6], (float)r[10]};
}

// A frictionless push along the normal for this tick (the rider's soft couplings).
static void soft_contact_add(dBodyID first, dBodyID second, vec3 point, vec3 normal, float depth,
                      float spring, float damper)
{
    contact_joint_add(first, second, SOFT_MODE, 0.0f, spring, damper, point, normal, depth, nullptr);
}

// Points in their bodies' own axes; pulls them together once they are farther apart than max.
static void soft_distance_limit(dBodyID b1, vec3 p1, dBodyID b2, vec3 p2, float max)
{
    vec3 w1 = body_point(b1, p1), w2 = body_point(b2, p2);
    // A contact pushes its first body along the normal, so a normal from the first point to the
    // second makes it pull them together.
    vec3 d = w2 - w1;
    float l = length(d);
    // The normal keeps its length: the library stiffens the contact by it.
    if (l > max)
        soft_contact_add(b1, b2, w1, d, l - max, 5000.0f, 500.0f);
}

long world_motors_made = 0;

// Turns the body against the world about a world axis. The joint lives in contact_group, so it has
// to be made anew for every tick that needs it.
void body_world_motor(dBodyID body, vec3 axis, float velocity, float max_force)
{
    if (max_force > 0.0f)
        world_motors_made++;  // a motor without force adds no row to the solver
    dJointID m = dJointCreateAMotor(physics_world, contact_group);
    dJointAttach(m, body, nullptr);
    dJointSetAMotorNumAxes(m, 1);
    dJointSetAMotorAxis(m, 0, 0, axis.x, axis.y, axis.z);
    dJointSetAMotorParam(m, dParamVel, velocity);
    dJointSetAMotorParam(m, dParamFMax, max_force);
}

// Measures the angle between the body's up axis and the horizontal direction to its right. Leaning
// 30 degrees right gives acos(0.5) - PI / 2 = -PI / 6, so right is negative. The result stays
// within a quarter turn, and an upside-down body also reads 0.
float body_lean_angle(dBodyID body)
{
    vec3 p = body_position(body);
    vec3 u = body_point(body, {0.0f, 1.0f, 0.0f}) - p;
    vec3 f = body_point(body, {0.0f, 0.0f, -1.0f}) - p;
    float h = std::sqrt(f.x * f.x + f.z * f.z);
    if (h <= 0.0f)
        return 0.0f;  // nose straight up or down: no side to lean to
    vec3 s = vec3{-f.z, 0.0f, f.x} * (1.0f / h);
    return std::acos(clampf(dot(u, s), -1.0f, 1.0f)) - PI / 2.0f;
}

void body_pull_towards(dBodyID body, float gain, vec3 target)
{
    vec3 d = body_velocity(body) - target;
    float dd = length_sq(d);
    if (dd < 1.0f / 16.0f)
        return;
    float l = std::sqrt(dd);
    // No force up to a speed difference of 0.25, full gain from 1.5; at 0.875 it is half. Vertical
    // difference counts towards l but gets no force.
    float k = clampf((l - 0.25f) * 0.8f, 0.0f, 1.0f);
    float s = -gain * k / l;
    dBodyAddForce(body, d.x * s, 0.0, d.z * s);
}

void bike_detect_crash(bike *b)
{
    if (b->crash_timer != 0 || b->bump_timer < 0.0f)
        return;
    dBodyID rider = b->bodies[BODY_RIDER], frame = b->bodies[BODY_FRAME];
    vec3 v = body_velocity(rider);
    vec3 relative = v - body_point_velocity(frame, body_position(rider));
    // The slot still holds the velocity of four ticks ago, because bike_dynamics_tick overwrites
    // it at the end of the tick; hence the 0.25. Adding 32 upwards cancels gravity, so free fall
    // counts as no load. The limits are 31 for speed against the frame and 43 times 32 for
    // acceleration.
    vec3 a = (v - v3(b->rider_velocity_history[race_tick_mod(4)])) * (0.25f / tick_seconds) +
             vec3{0.0f, 32.0f, 0.0f};
    if (length_sq(relative) > 961.0f || length_sq(a) > 1893376.0f)
        rider_throw(b);
}

static void rider_attach_springs(bike *b)
{
    const bike_info *i = &b->info;
    dBodyID frame = b->bodies[BODY_FRAME], rider = b->bodies[BODY_RIDER];
    // The slack shrinks from 5 at timer 512 to 0 at 128; at 320 it is 2.5. Three points apart from
    // each other pull the rider's attitude into line as well as the position.
    float m = clampf((float)(b->crash_timer - 128) / 384.0f, 0.0f, 1.0f) * 5.0f;
    vec3 e = v3(i->rider_centre) - v3(i->frame_centre);
    soft_distance_limit(frame, e, rider, {0.0f, 0.0f, 0.0f}, m);
    soft_distance_limit(frame, e + vec3{-5.0f, 10.0f, 0.0f}, rider, {-5.0f, 10.0f, 0.0f}, m);
    soft_distance_limit(frame, e + vec3{5.0f, 10.0f, 0.0f}, rider, {5.0f, 10.0f, 0.0f}, m);
    if (b->crash_timer > 319)
        return;
    // A negative lean is to the right, so the foot on the raised side goes back to its peg first.
    int side = body_lean_angle(frame) < 0.0f ? 0 : 1;
    const float *peg = side == 0 ? i->left_foot_peg : i->right_foot_peg;
    vec3 target = body_point(frame, {peg[0], peg[1] + 3.0f, peg[2] + 1.0f});
    vec3 v = (target - v3(b->foot_position[side])) * 32.0f;
    // The foot moves at up to 4 and slows once it is within 1/32 of the target, so it does not
    // overshoot.
    if (length(v) > 1.0f)
        v = normalise(v);
    v3_store(b->foot_velocity[side], v * 4.0f);
}

static void thrown_rider(bike *b)
{
    const bike_info *i = &b->info;
    dBodyID frame = b->bodies[BODY_FRAME], rider = b->bodies[BODY_RIDER];
    dBodyID steering = b->bodies[BODY_STEERING];
    if (length_sq(body_velocity(rider)) >= 4.0f) {
        float reach = 0.875f * (i->upper_arm + i->forearm);
        soft_distance_limit(rider, v3(i->left_shoulder), steering, v3(i->left_grip), reach);
        soft_distance_limit(rider, v3(i->right_shoulder), steering, v3(i->right_grip), reach);
        // Holds until the first tick in which the rider is slow enough for the timer to count
        // down.
        if (b->crash_timer == CRASH_TICKS)
            soft_distance_limit(rider, {0.0f, i->left_hip[1], i->left_hip[2]}, steering,
                                {0.0f, i->left_grip[1], i->left_grip[2] + 10.0f}, 8.0f);
        if (b->rider_shape) {
            float mf[9], ms[9], mr[9];
            body_orientation(frame, mf);
            body_orientation(steering, ms);
            body_orientation(rider, mr);
            if (b->frame_shape)
                shapes_collide(b->frame_shape, frame, body_position(frame), mf, b->rider_shape,
                               rider, body_position(rider), mr, 0);
            if (b->steering_shape)
                shapes_collide(b->steering_shape, steering, body_position(steering), ms,
                               b->rider_shape, rider, body_position(rider), mr, 0);
        }
    } else {
        b->crash_timer--;  // the recovery only runs while the rider is nearly at rest
    }
    if (b->crash_timer < CRASH_TICKS)
        rider_attach_springs(b);
    // The rider is moved onto the seat before the joint is attached, so the joint has no large
    // error to pull in.
    if (b->crash_timer == 0) {
        vec3 seat = body_point(frame, v3(i->rider_centre) - v3(i->frame_centre));
        dBodySetPosition(rider, seat.x, seat.y, seat.z);
        dBodySetRotation(rider, dBodyGetRotation(frame));
        dJointAttach(b->joints[JOINT_RIDER], rider, frame);
    }
}

static void low_speed_aids(bike *b)
{
    dBodyID frame = b->bodies[BODY_FRAME];
    vec3 v = body_velocity(frame);
    float d = length_sq(v);
    const float walk2 = WALK_SPEED * WALK_SPEED;
    if (b->back_up > 0.0f && d < walk2) {
        b->dab = b->crash_timer > 0 ? 0.0f : 1.0f;
        // s swings between -4 and 0, so the wanted backward speed pulses between 0 and 4 every 128
        // ticks, like pushing with the feet.
        float s = (std::sin(2.0f * PI / 127.0f * (float)race_tick_mod(128)) + 1.0f) * -2.0f;
        body_pull_towards(frame, 2000.0f, frame_back(b) * -s);
        body_world_motor(frame, {0.0f, 1.0f, 0.0f}, -b->lean * PI / 4.0f, 2000.0f);
        return;
    }
    if (!(b->aid_flags & AID_AUTO_DAB))
        return;
    float m = b->max_dab_speed;
    if (b->bump_timer <= -512.0f && m < 75.0f)
        m = 75.0f;
    int riding_on = b->throttle != 0.0f && b->clutch != 0.0f && d >= walk2 &&
                    std::fabs(body_lean_angle(frame)) <= PI / 16.0f;
    if (d > m * m || riding_on)
        return;
    // The dab grows as the bike slows: with m = 20, a speed of 5 gives 0.75. A stronger dab from
    // the rider is kept.
    float e = clampf(1.0f - std::sqrt(d) / m, 0.0f, 1.0f);
    if (e < b->dab)
        e = b->dab;
    b->dab = b->crash_timer > 0 ? 0.0f : e;
    if (d < walk2 && (b->throttle == 0.0f || b->clutch == 0.0f) &&
        b->front_wheel.contact_depth > 0.0f && b->rear_wheel.contact_depth > 0.0f) {
        // Holds a stopped bike in place; bike_drivetrain_tick reads these brakes later in the same
        // tick.
        b->front_brake = b->rear_brake = 1.0f;
        body_pull_towards(frame, 1000.0f, {0.0f, 0.0f, 0.0f});
    }
}

// The rider's legs and arms: two soft pushes towards the seat, along the frame's up and back.
static void rider_coupling(bike *b)
{
    const bike_info *i = &b->info;
    dBodyID frame = b->bodies[BODY_FRAME], rider = b->bodies[BODY_RIDER];
    vec3 u = frame_up(b), back = frame_back(b);
    vec3 r = body_position(rider);
    vec3 delta = body_point(frame, v3(i->rider_centre) - v3(i->frame_centre)) - r;
    float vertical = dot(delta, u), longitudinal = dot(delta, back);
    // The rider's lean moves the balance point along the frame by up to 0.75 either way.
    float g = clampf(vertical * (0.5f * b->dab + 0.5f) - b->lean, -0.75f, 0.75f);
    float a = longitudinal - g;
    float k = 2500.0f, damper = 2500.0f;
    // Near the seat the rider's own spring setting applies, stiffening with distance; beyond 0.75
    // a stiff 2500 acts as an end stop.
    if (longitudinal >= -0.75f && longitudinal <= 0.75f) {
        k = 100.0f * std::fabs(a) + 600.0f * b->rider_forward_spring;
        damper = 0.0f;
    }
    if (k > 0.0f)
        soft_contact_add(rider, frame, r, a >= 0.0f ? back : -back, std::fabs(a), k, damper);
    // Rest lies where y is 0: 0.125 above the seat without a dab, 0.375 below it with a full one.
    float y = vertical + 0.125f - 0.5f * b->dab;
    k = damper = 2500.0f;
    if (vertical >= -0.75f && vertical <= 0.5f) {
        k = 400.0f * b->rider_vertical_spring;
        damper = 100.0f * b->rider_vertical_damping;
    }
    if (k + damper > 0.0f)
        soft_contact_add(rider, frame, r, y >= 0.0f ? u : -u, std::fabs(y), k, damper);
    // With ERP 0 the joint's suspension has no spring, and 1 / CFM is its damping: a setting of 1
    // gives 35. The added 5 keeps the divisor above zero at setting 0.
    dJointSetHinge2Param(b->joints[JOINT_RIDER], dParamSuspensionERP, 0);
    dJointSetHinge2Param(b->joints[JOINT_RIDER], dParamSuspensionCFM,
                         1.0f / (30.0f * b->rider_forward_damping + 5.0f));
}

static void front_suspension(bike *b)
{
    dJointID j = b->joints[JOINT_FORK_SLIDER];
    float p = (float)dJointGetSliderPosition(j), rate = (float)dJointGetSliderPositionRate(j);
    float travel = b->info.fork_travel;
    float damping = rate >= 0.0f ? rate * b->fork_rebound : rate * b->fork_compression;
    float x = clampf(-p, 0.0f, travel);
    float column = travel + b->fork_air_gap;
    // Air trapped in the fork: pressing the column to half its length doubles the pressure, giving
    // 82.46 on top of the spring. The test guards the division when no column is left.
    float air = column - x > 0.0f ? (column / (column - x) - 1.0f) * 82.46169f : 0.0f;
    float f = (b->fork_preload - p) * b->fork_spring_rate - damping + air;
    f *= clampf(-32.0f * p / travel, 0.0f, 1.0f);  // fades out near full extension
    // The target speed is far out of reach, so the motor spends its whole limit and acts as a
    // plain force of size f.
    dJointSetSliderParam(j, dParamVel, f >= 0.0f ? 1000.0 : -1000.0);
    dJointSetSliderParam(j, dParamFMax, std::fabs(f));
}

static void rear_suspension(bike *b)
{
    dJointID j = b->joints[JOINT_SWINGARM_PIVOT];
    float theta = -(float)dJointGetHingeAngle(j), rate = (float)dJointGetHingeAngleRate(j);
    float travel = b->info.swingarm_travel;
    float l0 = b->info.shock_leverage_extended, l1 = b->info.shock_leverage_compressed;
    float t = theta / travel;
    float leverage = l0 + (l1 - l0) * t / travel;
    float s = l0 * t + 0.5f * t * (l1 - l0) * t / travel;
    float z = rate >= 0.0f ? -rate * b->shock_rebound : -rate * b->shock_compression;
    float m = clampf(32.0f * theta / travel, 0.0f, 1.0f);
    // Leverage enters the damping twice, once turning the swingarm's rate into shock speed and
    // once turning shock force into torque. m fades it all in over the first 1/32 of travel.
    float torque = (leverage * (s + b->shock_preload) * b->shock_spring_rate + leverage * leverage * z) * m;
    dJointSetHingeParam(j, dParamVel, torque >= 0.0f ? 1000.0 : -1000.0);
    dJointSetHingeParam(j, dParamFMax, std::fabs(torque));
}

static void steering_damping(bike *b)
{
    dBodyID front = b->bodies[BODY_FRONT_WHEEL];
    vec3 w = body_angular_velocity(front);
    vec3 a = body_to_world(front, v3(b->front_wheel.axle));
    // Removes the part of the spin along the axle first, so that rolling is not slowed, only
    // turning and tilting.
    vec3 t = (a * dot(w, a) - w) * b->steering_damping;
    dBodyAddTorque(front, t.x, t.y, t.z);
    dBodyAddTorque(b->bodies[BODY_FRAME], -t.x, -t.y, -t.z);
}

// Sums what the joints did to the bike's bodies in the last physics step, taken about the frame's
// centre, and applies the opposite to the frame, so that the joints leave no net push or spin. It
// needs feedback from an earlier step and both bodies on every joint, which a thrown rider's joint
// may lack.
static void bike_cancel_frame_reactions(bike *b)
{
    if (race_tick <= 1 || b->crash_timer >= 1)
        return;
    vec3 o = body_position(b->bodies[BODY_FRAME]);
    vec3 force = {0, 0, 0}, torque = {0, 0, 0};
    for (int k = 0; k < BIKE_JOINTS; k++) {
        dBodyID b1 = dJointGetBody(b->joints[k], 0), b2 = dJointGetBody(b->joints[k], 1);
        if (!b1 || !b2)
            return;
        const dJointFeedback *f = &b->joint_feedback[k];
        vec3 f1 = v3(f->f1), f2 = v3(f->f2);
        force = force + f1 + f2;
        torque = torque + v3(f->t1) + v3(f->t2) + cross(body_position(b1) - o, f1) +
                 cross(body_position(b2) - o, f2);
    }
    dBodyAddForce(b->bodies[BODY_FRAME], -force.x, -force.y, -force.z);
    dBodyAddTorque(b->bodies[BODY_FRAME], -torque.x, -torque.y, -torque.z);
}

void bike_dynamics_tick(bike *b, int simulated)
{
    if (!simulated) {
        for (int k = 0; k < BIKE_BODIES; k++) {
            dBodySetForce(b->bodies[k], 0, 0, 0);
            dBodySetTorque(b->bodies[k], 0, 0, 0);
        }
        return;
    }
    // Counts towards 0 by 1 a tick from either side; snapping within 1 stops a fractional value
    // from swinging around 0.
    if (b->bump_timer >= -1.0f && b->bump_timer <= 1.0f)
        b->bump_timer = 0.0f;
    else
        b->bump_timer += b->bump_timer > 1.0f ? -1.0f : 1.0f;

    bike_detect_crash(b);
    if (b->crash_timer > 0)
        thrown_rider(b);

    // Kept so that what low_speed_aids sets lasts for this tick alone; otherwise its dab would
    // feed into the next tick as if the rider had asked for it.
    float dab = b->dab, front_brake = b->front_brake, rear_brake = b->rear_brake;
    low_speed_aids(b);
    rider_coupling(b);
    front_suspension(b);
    rear_suspension(b);
    bike_roll_control(b);
    bike_drivetrain_tick(b);
    steering_damping(b);
    bike_cancel_frame_reactions(b);
    bike_dab_stabilise(b);

    b->dab = dab;
    b->front_brake = front_brake;
    b->rear_brake = rear_brake;
    crashed_feet_tick(b);
    // Must follow bike_detect_crash, which reads the old value in this slot.
    v3_store(b->rider_velocity_history[race_tick_mod(4)], body_velocity(b->bodies[BODY_RIDER]));
}
