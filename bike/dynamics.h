// bike/dynamics.h: one bike's controls, aids and setup turned into forces for the next step.
#pragma once
#include "bike/bike.h"
#include "bike/body_query.h"

// With simulated 0 (a rider posed from outside) only the force accumulators are cleared.
void bike_dynamics_tick(bike *b, int simulated);
float body_lean_angle(dBodyID body);  // 0 upright, negative leaning to the right (+x)
void body_pull_towards(dBodyID body, float gain, vec3 target_velocity);
// The roll control and steering torque of one tick.
void bike_roll_control(bike *b);
// A one-axis angular motor between the body and the world for this tick.
void body_world_motor(dBodyID body, vec3 axis, float velocity, float max_force);
// Such motors with a force made since start-up: what a benchmark compares with a bare solver.
extern long world_motors_made;
vec3 frame_back(const bike *b);

// Only the tests call these:
void bike_detect_crash(bike *b);
