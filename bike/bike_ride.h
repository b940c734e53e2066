// bike/bike_ride.h: bikes ridden outside a race, in the race step's order of physics
// (contacts, world step, dynamics); the ride tool and the tests use it.
#pragma once
#include "bike/bike.h"

// Puts a reset bike at (x, z) heading along -z turned by heading (radians about +y), leaning
// by lean (body_lean_angle's sign), lifted out of the ground in 0.25 ft steps, then drop feet
// higher.
void bike_ride_place(bike *b, float x, float z, float heading, float lean, float drop);
void bike_ride_tick(bike **bikes, int count);  // one tick for every bike; race_tick + 1
float bike_forward_speed(const bike *b);       // ft/s along the frame's forward axis
