// bike/roll_control.cpp: the steering torque that leans the bike, with its riding aids.
#include "bike/dab.h"
#include "core/helpers.h"
#include "bike/drivetrain.h"
#include "bike/dynamics.h"
#include "bike/physics_world.h"


// Works out one tick's roll control from the frame's lean and roll rate and the rider's steer.
// bike_roll_control hands arcade bikes to arcade_roll, which turns the frame with a motor and adds
// a steering servo; otherwise it sums levelling, damping and steer into one limited steering
// torque. landing_multiplier carries state between ticks: it is set while the front wheel is off
// the ground or hardly turning, and decays to 1 afterwards.
static void arcade_roll(bike *b)
{
    dBodyID frame = b->bodies[BODY_FRAME];
    float n = clampf((b->roll_damping - 40.0f) * 0.025f, 0.0f, 1.0f);
    float target = -b->steer * PI / 4.0f;
    float lean = body_lean_angle(frame);
    float e = lean - target;
    // Full speed from an error of 1/16 rad: 1.5 rad/s at roll damping 40 or less, 1 at 80 or more.
    float w = (1.5f - 0.5f * n) * std::fmin(std::fabs(e), 1.0f / 16.0f) * 16.0f;
    if (lean >= target)
        w = -w;
    body_world_motor(frame, frame_back(b), w, 1000.0f);
    float servo = bike_steering_servo(b, bike_front_slip_angle(b) - 0.5f * b->steer);
    bike_steering_torque(b, servo * b->steering_strength);
    // Damps spinning and drifting.
    dVector3 v;
    dBodyGetRelPointVel(frame, 0, 0, 20, v);
    dBodyAddForceAtRelPos(frame, -0.25 * v[0], -0.25 * v[1], -0.25 * v[2], 0, 0, 20);
}

static float lean_controller(const bike *b, float base, float speed, float lean, float rho)
{
    float a = bike_lean_allowance(b, speed * speed, 4);
    float w = (-b->steer * a - lean) * 2.5f;
    int to_upright = (lean >= 0.0f && w < 0.0f) || (lean < 0.0f && w >= 0.0f);
    // Returning to upright may go 2.5 times as fast as leaning further.
    float limit = to_upright ? 9.817477f : 3.926991f;
    w = clampf(w, -limit, limit);
    float u = clampf(w - rho, -0.125f, 0.125f);
    // Roll rates within 0.125 of w give 0 and 0.375 away gives full strength: w = 1 with rho =
    // 0.75 gives -0.5.
    float o = clampf((rho - (w - u)) * 4.0f, -1.0f, 1.0f);
    float strength = b->steering_strength;
    return o * strength + (base - o * strength) * b->direct_steering;
}

void bike_roll_control(bike *b)
{
    if (b->aid_flags & AID_ARCADE) {
        arcade_roll(b);
        return;
    }
    if (b->crash_timer > 0)
        return;
    dBodyID frame = b->bodies[BODY_FRAME];
    float base = b->steering_strength * b->steer * b->direct_steering;
    float t;
    if (b->front_wheel.contact_depth > 0.0f &&
        dJointGetHingeAngleRate(b->joints[JOINT_FRONT_AXLE]) > PI / 4.0f) {
        float rho = body_from_world(frame, body_angular_velocity(frame)).z;
        float roll = rho * b->roll_damping * b->landing_multiplier;
        if (b->landing_multiplier > 1.0f) {
            // With factor 2 and falloff 0.25 the multiplier loses 1/32 per tick, so it is back at
            // 1 after 32 ticks.
            float f = b->land_damping_falloff;
            if (f == 0.0f)
                b->landing_multiplier = 1.0f;
            else
                b->landing_multiplier = std::fmax(
                    1.0f, b->landing_multiplier - (b->land_damping_factor - 1.0f) * tick_seconds / f);
        }
        float speed = length(body_velocity(frame));
        float lean = body_lean_angle(frame);
        float level = lean * b->leveling;
        if (b->slow_damping_speed > speed) {
            // Half the slow damping speed with factor 2 gives 1.5.
            float s = b->slow_damping_factor +
                      clampf(speed / b->slow_damping_speed, 0.0f, 1.0f) * (1.0f - b->slow_damping_factor);
            roll *= s;
            level *= s;
        }
        // Equal signs mean rolling further over; a lean of 1.0 against a limit of 0.785 with
        // factor 32 multiplies roll by about 7.9.
        if ((rho < 0.0f) == (lean < 0.0f) && std::fabs(lean) > b->roll_limit_angle)
            roll *= (std::fabs(lean) - b->roll_limit_angle) * b->roll_limit_factor + 1.0f;
        t = level + roll;
        if (b->direct_steering < 1.0f)
            base = lean_controller(b, base, speed, lean, rho);
    } else {
        b->landing_multiplier = b->land_damping_factor;
        t = -50.0f * (float)dJointGetHingeAngle(b->joints[JOINT_STEERING_HEAD]);
    }
    float bump = b->bump_timer;
    // At 224 the torque is reversed at half size; at 96 it is held within 100. base is added
    // afterwards and is not cut by this limit.
    if (bump > 192.0f) {
        t = -t * clampf((bump - 192.0f) / 64.0f, 0.0f, 1.0f);
    } else if (bump > 0.0f) {
        float limit = 200.0f * (192.0f - bump) / 192.0f;
        t = clampf(t, -limit, limit);
    }
    bike_steering_torque(b, clampf((t + base) * 1.5f, -b->max_steering_force, b->max_steering_force));
}
