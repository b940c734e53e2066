// bike/rider_pose.h: where the rider's feet go, and the two-bone limb solver.
#pragma once
#include "bike/bike.h"
#include "bike/vec3.h"

// World positions of the two feet; the weights (may be null) say how far each shin follows
// the plane of hip, knee and foot.
void rider_foot_targets(const bike *b, vec3 *left, float *left_weight, vec3 *right,
                        float *right_weight);
// The middle joint of a limb from root to target, bent towards the pole point.
vec3 limb_solve_two_bone(vec3 root, float first_length, vec3 target, float second_length, vec3 pole);
