// bike/dynamics.h: one bike's controls, aids and setup turned into forces for the next step.
#pragma once
#include "bike/bike.h"
#include "bike/body_query.h"

// With simulated 0 (a rider posed from outside) only the force accumulators are cleared.
void bike_dynamics_tick(bike *b, int simulated);
void bike_detect_crash(bike *b);
void rider_attach_springs(bike *b);
// Points in their bodies' own axes; pulls them together once they are farther apart than max.
void soft_distance_limit(dBodyID b1, vec3 p1, dBodyID b2, vec3 p2, float max);
void bike_cancel_frame_reactions(bike *b);
float body_lean_angle(dBodyID body);  // 0 upright, negative leaning to the right (+x)
void body_pull_towards(dBodyID body, float gain, vec3 target_velocity);
// The roll control and steering torque of one tick.
void bike_roll_control(bike *b);
// A one-axis angular motor between the body and the world for this tick.
void body_world_motor(dBodyID body, vec3 axis, float velocity, float max_force);
// A frictionless push along the normal for this tick (the rider's soft couplings).
void soft_contact_add(dBodyID first, dBodyID second, vec3 point, vec3 normal, float depth,
                      float spring, float damper);
vec3 frame_up(const bike *b);
vec3 frame_back(const bike *b);
