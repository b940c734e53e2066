// bench/ride_rows.h: the solver rows that motors add to each step, counted as the bare solver
// reference is told them (qv-ode-reference's MOTORS_PER_BIKE_TICK).
#pragma once
#include "bike/bike.h"

// Joint motors that act with a force (brakes, fork, shock), read back after each tick, and
// the tick's own world motors (roll control, lean, dab) made since the count started.
struct ride_motor_count {
    long world_before;
    long joint_rows;
};
void ride_motor_count_start(ride_motor_count *c);
void ride_motor_count_tick(ride_motor_count *c, bike *const *bikes, int count);  // null bikes skipped
double ride_motor_count_per_bike_tick(const ride_motor_count *c, int ticks, int bikes);
