// bike/collide.h: which parts of a bike meet the terrain, statues and other bikes, and when
// that throws the rider.
#pragma once
#include "bike/bike.h"
#include "bike/body_query.h"
#include "bike/bike_bound.h"

constexpr int PART_FRAME = 1;
constexpr int PART_FRONT_WHEEL = 2;
constexpr int PART_REAR_WHEEL = 4;
constexpr int PART_STEERING = 8;
constexpr int PART_LOWER_FORK = 16;
constexpr int PART_SWINGARM = 32;
constexpr int PART_RIDER = 64;
constexpr int PART_FRONT = PART_FRONT_WHEEL | PART_LOWER_FORK;

void statues_collide_bike(bike *b);
int bike_collide_terrain(bike *b);  // 1 when anything touched (also a test while placing)
int bike_collide_bike(bike *a, bike *b);  // a is the faster bike; the parts of b touched

// bike_collide_bike (list[i], list[j]) for every i < j in the list's order (fastest first),
// leaving out the pairs whose bounds are apart. At most MAX_RIDERS bikes.
void bikes_collide_pairs(bike **list, int count);
void rider_throw(bike *b);

// Only the tests call these:
int bike_collide_shape(bike *b, collision_shape *shape, dBodyID body, vec3 position,
                       const float *orientation);
