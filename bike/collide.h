// bike/collide.h: which parts of a bike meet the terrain, statues and other bikes, and when
// that throws the rider.
#pragma once
#include "bike/bike.h"
#include "bike/body_query.h"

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
int bike_collide_shape(bike *b, collision_shape *shape, dBodyID body, vec3 position,
                       const float *orientation);
int bike_collide_bike(bike *a, bike *b);  // a is the faster bike; the parts of b touched

// A sphere around every part of a bike that can meet another bike (its shapes and its wheel
// rings), and a box in the frame's axes around the same parts, each with a margin; two bikes
// whose spheres or boxes are apart touch in no part test.
struct bike_bound {
    vec3 centre;
    float radius;
    vec3 box_centre;
    vec3 axes[3];    // the frame's right, up and back
    float half[3];   // the box's half extents along them
};
bike_bound bike_bound_of(const bike *b);
// 1 when an axis of either box, or one square to an axis of each, parts the two boxes.
int bike_bounds_apart(const bike_bound *a, const bike_bound *b);
// bike_collide_bike (list[i], list[j]) for every i < j in the list's order (fastest first),
// leaving out the pairs whose bounds are apart. At most MAX_RIDERS bikes.
void bikes_collide_pairs(bike **list, int count);
void rider_throw(bike *b);
