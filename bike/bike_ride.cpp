// bike/bike_ride.cpp
#include "bike/bike_ride.h"
#include "bike/bike_build.h"
#include "bike/collide.h"
#include "bike/dynamics.h"
#include "bike/physics_world.h"
#include "core/heap_sort.h"
#include "core/game_state.h"
#include "terrain/terrain.h"

// Multiplies r onto the present rotation, so successive turns add up, unlike bike_rotate.
// Positions turn about the world origin, so it must come before the bike is moved to its place.
static void bike_turn(bike *b, const dMatrix3 r)
{
    for (int k = 0; k < BIKE_BODIES; k++) {
        dBodyID body = b->bodies[k];
        dMatrix3 turned;
        dMultiply0_333(turned, r, dBodyGetRotation(body));
        dBodySetRotation(body, turned);
        dVector3 p;
        dMultiply0_331(p, r, dBodyGetPosition(body));
        dBodySetPosition(body, p[0], p[1], p[2]);
    }
}

void bike_ride_place(bike *b, float x, float z, float heading, float lean, float drop)
{
    bike_reset(b);
    dMatrix3 r;
    // Turning about the forward (-z) axis by lean makes body_lean_angle equal lean.
    dRFromAxisAndAngle(r, 0, 0, 1, lean);
    // Lean comes before heading, while the bike still points along z; afterwards the z axis would
    // no longer be its own length.
    bike_turn(b, r);
    dRFromAxisAndAngle(r, 0, 1, 0, heading);
    bike_turn(b, r);
    float ground = track_terrain && track_terrain->heights ? terrain_height_at(track_terrain, x, z) : 0.0f;
    bike_translate(b, x, ground, z);
    // Raises the bike in quarter-foot steps until nothing touches, giving up after 400 steps, or
    // 100 feet.
    for (int k = 0; k < 400 && bike_collide_terrain(b); k++)
        bike_translate(b, 0, 0.25f, 0);
    // The tests above leave contact joints behind, which would push on the bike in the next world
    // step.
    dJointGroupEmpty(contact_group);
    b->crashed = 0;  // the lifting only tested for the ground
    bike_translate(b, 0, drop, 0);
    for (int k = 0; k < BIKE_BODIES; k++)
        v3_store(b->last_applied_position[k], body_position(b->bodies[k]));
    b->front_wheel.contact_depth = b->rear_wheel.contact_depth = 0.0f;
}

// The elements are bike pointers, hence the double indirection. Returning 1 for the slower one
// sorts by falling speed.
static int faster_first(const void *a, const void *b)
{
    float sa = length(body_velocity((*(bike *const *)a)->bodies[BODY_FRAME]));
    float sb = length(body_velocity((*(bike *const *)b)->bodies[BODY_FRAME]));
    return sa < sb ? 1 : sa > sb ? -1 : 0;
}

// Contacts must exist before dWorldStep and are dropped right after it, as they hold for one step.
void bike_ride_tick(bike **bikes, int count)
{
    bike *order[MAX_RIDERS];
    int n = count < MAX_RIDERS ? count : MAX_RIDERS;
    for (int i = 0; i < n; i++) {
        statues_collide_bike(bikes[i]);
        order[i] = bikes[i];
    }
    heap_sort(order, n, sizeof order[0], faster_first);
    bikes_collide_pairs(order, n);
    dWorldStep(physics_world, tick_seconds);
    dJointGroupEmpty(contact_group);
    for (int i = 0; i < n; i++)
        bike_dynamics_tick(bikes[i], 1);
    race_tick++;
}

// The third column of the rotation is the frame's backward axis, so the sign is flipped; rolling
// backwards gives a negative speed.
float bike_forward_speed(const bike *b)
{
    dBodyID frame = b->bodies[BODY_FRAME];
    const dReal *r = dBodyGetRotation(frame);
    vec3 back = {(float)r[2], (float)r[6], (float)r[10]};
    return -dot(body_velocity(frame), back);
}
