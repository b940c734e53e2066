// bike/bike_pose.cpp: reset, placement and the other operations on all seven bodies.
#include "bike/bike_build.h"
#include "bike/physics_world.h"
#include "bike/body_query.h"
#include "terrain/terrain.h"
#include <cstring>

// Returns a pointer into the row, in model space. The default case serves the rider, and any index
// not named above would get the rider's centre too.
static const float *body_centre(const bike_info *i, int body)
{
    switch (body) {
    case BODY_FRAME: return i->frame_centre;
    case BODY_FRONT_WHEEL: return i->front_wheel_centre;
    case BODY_REAR_WHEEL: return i->rear_wheel_centre;
    case BODY_STEERING: return i->steering_centre;
    case BODY_LOWER_FORK: return i->lower_fork_centre;
    case BODY_SWINGARM: return i->swingarm_centre;
    default: return i->rider_centre;
    }
}

// Places a body at rest. Clearing force and torque as well as velocity keeps anything accumulated
// before the move from acting in the next world step.
static void body_put(dBodyID body, const float *position, const dReal *rotation)
{
    dBodySetPosition(body, position[0], position[1], position[2]);
    dBodySetRotation(body, rotation);
    dBodySetLinearVel(body, 0, 0, 0);
    dBodySetAngularVel(body, 0, 0, 0);
    dBodySetForce(body, 0, 0, 0);
    dBodySetTorque(body, 0, 0, 0);
}

// Puts the bodies back where the model row has them, unturned and near the world origin;
// bike_rotate and the placing code start from this pose.
void bike_bodies_to_model_pose(bike *b)
{
    static const int order[BIKE_BODIES] = {BODY_STEERING, BODY_LOWER_FORK, BODY_SWINGARM, BODY_FRAME,
                                           BODY_FRONT_WHEEL, BODY_REAR_WHEEL, BODY_RIDER};
    dMatrix3 identity;
    dRFromAxisAndAngle(identity, 0, 1, 0, 0);
    for (int body : order)
        body_put(b->bodies[body], body_centre(&b->info, body), identity);
}

// Returns the bike to its state before a ride: bodies first, then counters, controls and
// recordings, then the rider's seat and joint. It leaves the bike at the model pose, so a caller
// still has to place it.
void bike_reset(bike *b)
{
    bike_bodies_to_model_pose(b);

    b->gate_count = 0;
    b->gear = 0;
    b->last_shift_input = 0;
    b->gate_ticks.count = 0;
    b->line_recordings[0].count = 0;
    b->line_recordings[1].count = 0;
    b->followed_path.count = 0;
    b->ai_mode = b->ai_segment = b->followed_point = b->ai_progress_tick = b->personality = 0;
    b->reaction_time = b->ai_smoothed_throttle = 0.0f;
    b->throttle = b->clutch = b->front_brake = b->rear_brake = b->steer = 0.0f;
    b->dab = b->dab_timer = b->back_up = b->lean = 0.0f;
    b->crank_angle = b->engine_speed = 0.0f;
    b->ai_lean_limit_tick = -1000000;
    memset(b->picked_lines, 0, sizeof b->picked_lines);
    b->rest_state = b->rest_sought = 0;
    b->bump_timer = 0.0f;
    b->last_bump_tick = -1;
    b->statue_touch_tick = -1;
    b->cancelled_recordings = 0;
    b->finished = 0;
    b->crashed = 0;
    b->landing_multiplier = 1.0f;
    b->crash_timer = 0;
    memset(b->rider_velocity_history, 0, sizeof b->rider_velocity_history);

    dBodyID frame = b->bodies[BODY_FRAME], rider = b->bodies[BODY_RIDER];
    // The rider's seat as an offset from the frame centre, (0, 2.52, 0.52) for the built-in rows.
    vec3 seat = body_point(frame, v3(b->info.rider_centre) - v3(b->info.frame_centre));
    dBodySetPosition(rider, seat.x, seat.y, seat.z);
    dBodySetRotation(rider, dBodyGetRotation(frame));
    // Attaching again restores the link if the rider had been parted from the frame. He is moved
    // to the seat first, so that the joint does not start out stretched.
    dJointAttach(b->joints[JOINT_RIDER], rider, frame);

    // bike_extrapolate starts from these positions, so old ones would throw the bike back to where
    // it was before the reset.
    for (int k = 0; k < BIKE_BODIES; k++)
        v3_store(b->last_applied_position[k], body_position(b->bodies[k]));
    for (int k = 0; k < BIKE_JOINTS; k++)
        memset(&b->joint_feedback[k], 0, sizeof b->joint_feedback[k]);
}

// Replaces each body's rotation instead of adding to it, while positions turn about the world
// origin. It therefore suits a bike in the model pose, before bike_translate: 90 degrees about y
// takes a centre at (0, 1, 6) to (6, 1, 0).
void bike_rotate(bike *b, float ax, float ay, float az, float angle)
{
    dMatrix3 r;
    dRFromAxisAndAngle(r, ax, ay, az, angle);
    for (int k = 0; k < BIKE_BODIES; k++) {
        dBodySetRotation(b->bodies[k], r);
        const dReal *p = dBodyGetPosition(b->bodies[k]);
        dVector3 q;
        dMultiply0_331(q, r, p);
        dBodySetPosition(b->bodies[k], q[0], q[1], q[2]);
    }
}

// Leaves last_applied_position alone; a caller that relies on it must store it again, as
// bike_ride_place does.
void bike_translate(bike *b, float dx, float dy, float dz)
{
    for (int k = 0; k < BIKE_BODIES; k++) {
        const dReal *p = dBodyGetPosition(b->bodies[k]);
        dBodySetPosition(b->bodies[k], p[0] + dx, p[1] + dy, p[2] + dz);
    }
}

// All seven go together, because an enabled body wakes the disabled ones it is jointed to.
void bike_disable(bike *b)
{
    for (int k = 0; k < BIKE_BODIES; k++)
        dBodyDisable(b->bodies[k]);
}

void bike_enable(bike *b)
{
    for (int k = 0; k < BIKE_BODIES; k++)
        dBodyEnable(b->bodies[k]);
}

// There is one saved set per bike, so a second save overwrites the first.
void bike_save_velocities(bike *b)
{
    for (int k = 0; k < BIKE_BODIES; k++) {
        v3_store(b->saved_linear_velocity[k], body_velocity(b->bodies[k]));
        v3_store(b->saved_angular_velocity[k], body_angular_velocity(b->bodies[k]));
    }
}

void bike_restore_velocities(bike *b)
{
    for (int k = 0; k < BIKE_BODIES; k++) {
        const float *v = b->saved_linear_velocity[k], *w = b->saved_angular_velocity[k];
        dBodySetLinearVel(b->bodies[k], v[0], v[1], v[2]);
        dBodySetAngularVel(b->bodies[k], w[0], w[1], w[2]);
    }
}

// Moves the whole bike ahead by the frame's velocity over the given ticks, without turning it. It
// works from last_applied_position and does not update it, so repeated calls do not add up.
void bike_extrapolate(bike *b, int ticks)
{
    dBodyID frame = b->bodies[BODY_FRAME];
    vec3 d = body_velocity(frame) * ((float)ticks * tick_seconds);
    vec3 r = v3(b->last_applied_position[BODY_REAR_WHEEL]) + d;
    vec3 p = body_to_world(frame, {0.0f, -b->info.rear_ring_radius, 0.0f});
    if (track_terrain && track_terrain->heights) {
        float h = terrain_height_at(track_terrain, r.x + p.x, r.z + p.z);
        // Lifts but does not lower: with ground at 10.2 and the wheel point at 9.9, all bodies
        // rise by 0.3, which keeps their spacing.
        if (h > r.y + p.y)
            d.y += h - (r.y + p.y);
    }
    for (int k = 0; k < BIKE_BODIES; k++) {
        vec3 q = v3(b->last_applied_position[k]) + d;
        dBodySetPosition(b->bodies[k], q.x, q.y, q.z);
    }
}
