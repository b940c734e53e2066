// bike/drivetrain.h: engine, gearbox, clutch, brakes, and the steering torque.
#pragma once
#include "bike/bike.h"

float bike_engine_torque(const bike *b);   // lbf ft of this tick at the current throttle
void bike_drivetrain_tick(bike *b);
void bike_steering_torque(bike *b, float torque);
float bike_front_slip_angle(const bike *b);  // rad
float bike_steering_servo(const bike *b, float target);  // -2/3..2/3

// Only the tests call these:
float bike_total_reduction(const bike *b, int gear);
