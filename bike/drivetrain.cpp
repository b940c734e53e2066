// bike/drivetrain.cpp
#include "bike/drivetrain.h"
#include "core/helpers.h"
#include "bike/physics_world.h"
#include "bike/body_query.h"
#include "core/game_state.h"


// Carries engine torque through gearbox and clutch to the rear wheel, and sets both brakes.
// bike_drivetrain_tick shifts first, so that clutch_coupling works with the new gear's reduction
// in the same tick. clutch_coupling then exchanges torque between engine, rear wheel and frame and
// advances engine_speed and crank_angle, which carry over to the next tick. The steering functions
// stand apart from that tick and work on the front wheel and steering head.
float bike_total_reduction(const bike *b, int gear)
{
    return b->info.primary_ratio * b->info.gear_ratios[gear] * b->final_drive;
}

static int touches(const wheel *w) { return w->contact_depth > 0.0f; }

float bike_engine_torque(const bike *b)
{
    // The tables have an entry every 500 rpm and the nearest is taken: 3200 rpm gives 6.9, so
    // entry 6.
    int i = (int)(bike_get_rpm(b) * 0.002f + 0.5f);
    i = i < 0 ? 0 : i > TORQUE_ENTRIES - 1 ? TORQUE_ENTRIES - 1 : i;
    float closed = b->info.closed_torque[i];
    float t = closed + (b->info.open_torque[i] - closed) * b->throttle;
    if ((b->aid_flags & AID_STOP_WHEELIES_DRIVE) && !touches(&b->front_wheel) &&
        touches(&b->rear_wheel) && t >= 0.0f) {
        dBodyID frame = b->bodies[BODY_FRAME];
        vec3 w = body_from_world(frame, body_angular_velocity(frame));
        // Positive x rotation lifts the nose, so drive is cut unless the nose is already dropping
        // faster than 1/32 rad/s.
        if (w.x > -1.0f / 32.0f)
            t = 0.0f;  // engine braking still passes
    }
    return t;
}

static void auto_shift(bike *b)
{
    const wheel *rear = &b->rear_wheel;
    // Shifts by at most one gear every 32 ticks. The wheel speed is a poor guide while the
    // swingarm is almost fully extended or the tyre slides faster than 2, so no shift happens
    // then.
    if (!(b->aid_flags & AID_AUTO_SHIFT) ||
        dJointGetHingeAngle(b->joints[JOINT_SWINGARM_PIVOT]) >= -0.01 || race_tick_mod(32) != 0 ||
        (touches(rear) && length_sq(v3(rear->contact_velocity)) > 4.0f))
        return;
    float omega = (float)dJointGetHingeAngleRate(b->joints[JOINT_REAR_AXLE]);
    float wheel_rpm = (float)(bike_total_reduction(b, b->gear) * omega * 9.549296585513721);
    int g = b->gear;
    if (wheel_rpm < b->info.auto_downshift_rpm)
        g--;
    else if (wheel_rpm > b->info.auto_upshift_rpm)
        g++;
    else
        return;
    g = g < 0 ? 0 : g > BIKE_GEARS - 1 ? BIKE_GEARS - 1 : g;
    // Skips gears without a ratio: if gear 5 has ratio 0, an upshift from 4 ends at 4 again.
    while (g > 0 && b->info.gear_ratios[g] <= 0.0f)
        g--;
    b->gear = g;
}

// Treats the clutch as a spring and damper between crank and wheel. crank_angle is kept at wheel
// scale, already divided by the reduction, so d compares like with like; both angles lie within
// half a turn of zero, so one wrap is enough.
static void clutch_coupling(bike *b, float torque)
{
    float reduction = bike_total_reduction(b, b->gear);
    float a = (float)dJointGetHingeAngle(b->joints[JOINT_REAR_AXLE]);
    float omega = (float)dJointGetHingeAngleRate(b->joints[JOINT_REAR_AXLE]);
    float d = b->crank_angle - a;
    if (d > PI)
        d -= TWO_PI;
    else if (d < -PI)
        d += TWO_PI;
    float rpm = bike_get_rpm(b);
    float k = b->clutch;
    if (rpm <= b->auto_clutch_rpm + 2000.0f) {
        // Closes the clutch over 2000 rpm: halfway up, k is 0.5, the allowed wind-up is PI / 8,
        // and a quarter of f passes, since q uses k squared.
        float automatic = clampf((rpm - b->auto_clutch_rpm) / 2000.0f, 0.0f, 1.0f);
        k = k < automatic ? k : automatic;
    }
    float f = (b->engine_speed - reduction * omega) * 0.75f + d * 7500.0f;
    if (f < 0.0f)
        k = b->clutch;  // the automatic clutch does not act on engine braking
    float slip = k * 0.7853982f;
    if (d > slip)
        b->crank_angle = a + slip;
    else if (d < -slip)
        b->crank_angle = a - slip;
    float q = k * k * f;
    dBodyAddRelTorque(b->bodies[BODY_REAR_WHEEL], -q, 0, 0);
    // The frame takes the opposite of the wheel's torque, which is what lifts the nose under
    // power.
    dBodyAddRelTorque(b->bodies[BODY_FRAME], q, 0, 0);
    b->engine_speed += tick_seconds * (torque - q / reduction) / b->engine_inertia;
    b->crank_angle += tick_seconds * b->engine_speed / reduction;
    // A wild engine speed must not spin this loop for ever.
    if (!(std::fabs(b->crank_angle) < 1e6f))
        b->crank_angle = 0.0f;
    while (b->crank_angle > PI)
        b->crank_angle -= TWO_PI;
    while (b->crank_angle < -PI)
        b->crank_angle += TWO_PI;
}

static void brakes(bike *b)
{
    const wheel *front = &b->front_wheel, *rear = &b->rear_wheel;
    float fb = b->front_brake_torque * b->front_brake;
    if ((b->aid_flags & AID_ANTILOCK_FRONT) && touches(front) &&
        length_sq(v3(front->contact_velocity)) > 4.0f)
        fb = 0.0f;
    if ((b->aid_flags & AID_STOP_WHEELIES_BRAKE) && touches(front) && !touches(rear))
        fb = 0.0f;
    // A motor with target speed 0 acts as a brake: it holds the wheel still with at most the given
    // torque and cannot drive it backwards.
    dJointSetHingeParam(b->joints[JOINT_FRONT_AXLE], dParamVel, 0);
    dJointSetHingeParam(b->joints[JOINT_FRONT_AXLE], dParamFMax, fb);
    float rb = b->rear_brake_torque * b->rear_brake;
    if ((b->aid_flags & AID_ANTILOCK_REAR) && touches(rear) &&
        length_sq(v3(rear->contact_velocity)) > 4.0f)
        rb = 0.0f;
    dJointSetHingeParam(b->joints[JOINT_REAR_AXLE], dParamVel, 0);
    dJointSetHingeParam(b->joints[JOINT_REAR_AXLE], dParamFMax, rb);
}

void bike_drivetrain_tick(bike *b)
{
    auto_shift(b);
    float torque = bike_engine_torque(b);
    clutch_coupling(b, torque);
    brakes(b);
}

static vec3 steering_axis_model(const bike *b)
{
    return normalise(v3(b->info.steering_centre) - v3(b->info.lower_fork_centre));
}

void bike_steering_torque(bike *b, float torque)
{
    // Equal and opposite torques turn the fork without giving the bike as a whole any spin.
    vec3 a = body_to_world(b->bodies[BODY_FRAME], steering_axis_model(b)) * torque;
    dBodyAddTorque(b->bodies[BODY_FRONT_WHEEL], a.x, a.y, a.z);
    dBodyAddTorque(b->bodies[BODY_FRAME], -a.x, -a.y, -a.z);
}

float bike_front_slip_angle(const bike *b)
{
    vec3 a = steering_axis_model(b);
    vec3 v = body_from_world(b->bodies[BODY_STEERING], body_velocity(b->bodies[BODY_FRONT_WHEEL]));
    // Speed across the steering axis, positive backwards; with an upright axis this is simply v.z.
    float u = v.y * -a.z + v.z * a.y;
    if (v.x * v.x + u * u <= 1.0f)
        return 0.0f;
    return -std::atan2(v.x, -u);
}

// Turns the angle error into a wanted steering rate and answers with half the rate still lacking.
// An error of 0.1 with the head at rest gives (0.1 - 1/32) * 8 = 0.55, so about 0.275. Errors
// within 1/32 ask for no movement, which keeps the bars from hunting.
float bike_steering_servo(const bike *b, float target)
{
    float phi = (float)dJointGetHingeAngle(b->joints[JOINT_STEERING_HEAD]);
    float rate = (float)dJointGetHingeAngleRate(b->joints[JOINT_STEERING_HEAD]);
    float e = clampf(target - phi, -0.25f, 0.25f);
    float band = 1.0f / 32.0f;
    float e2 = e >= band ? (e - band) * 8.0f : e <= -band ? (e + band) * 8.0f : 0.0f;
    float u = e2 - rate;
    const float fine = 0.0004166666666666667f;
    float r = u >= 0.0f ? (u - fine < 0.0f ? 0.0f : u - fine) : (u + fine > 0.0f ? 0.0f : u + fine);
    return clampf(r * 0.5f, -0.6666667f, 0.6666667f);
}
