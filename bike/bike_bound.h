// bike/bike_bound.h: bounds around every part of a bike that can meet another bike or an
// object (its shapes and its wheel rings), kept for one tick; what lies outside them touches
// the bike in no part test.
#pragma once
#include "bike/bike.h"
#include "bike/body_query.h"

// Far more than the rounding of the part tests, which decide with the same distances.
constexpr float BIKE_BOUND_MARGIN = 0.0625f;

// A sphere around the parts' own bounding spheres and, once boxed, a box in the frame's axes
// around the spheres of every shape and the wheels' rings, each with the margin.
struct bike_bound {
    vec3 centre;
    float radius;
    int boxed;
    vec3 box_centre;
    vec3 axes[3];    // the frame's right, up and back
    float half[3];   // the box's half extents along them
};

void bike_bound_prepare(bike *b);  // the shapes' own boxes, once the shapes are loaded
bike_bound bike_bound_sphere(const bike *b);            // the sphere alone
void bike_bound_box(const bike *b, bike_bound *bound);  // adds the box
// 1 when a sphere at position lies outside the bound's sphere, or (boxed) apart from the box
// along one of its axes.
int bike_bound_misses(const bike_bound *bound, vec3 position, float radius);
// 1 when an axis of either box, or one square to an axis of each, parts two boxed bounds.
int bike_bounds_apart(const bike_bound *a, const bike_bound *b);

// Only the tests call these:
bike_bound bike_bound_of(const bike *b);                // both
