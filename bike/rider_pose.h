// bike/rider_pose.h: the drawn rider: where the feet go, the nine-bone skeleton of arms, legs
// and torso, the head's aim, the two-bone limb solver and the lean back at the bars.
#pragma once
#include "bike/bike.h"
#include "bike/body_query.h"

constexpr int RIDER_BONES = 9;  // forearms, upper arms, shins, thighs (left, right), torso

// A body's place as floats: rotation row by row, its columns the body's axes.
struct body_pose {
    vec3 position;
    float rotation[9];
};

// The rider body as posing sees it: leaned back while a draw holds the lean, else simulated.
void rider_body_pose(const bike *b, body_pose *out);

// World positions of the two feet; the weights (may be null) say how far each shin follows
// the plane of hip, knee and foot.
void rider_foot_targets(const bike *b, vec3 *left, float *left_weight, vec3 *right,
                        float *right_weight);

void rider_pose_skeleton(const bike *b, float positions[][3], float rotations[][9]);  // all nine
// The head's world position and rotation (row by row, columns its x, y and z axes).
void rider_aim_head(const bike *b, vec3 *position, float rotation[9]);

// A rider close to the bars is drawn pitched back; until the end call, posing uses that pose
// (the simulated body is never touched). 1 when it leans.
int rider_lean_back_begin(const bike *b);
void rider_lean_back_end(void);

// Only the tests call these:
void body_pose_get(dBodyID body, body_pose *out);
vec3 body_pose_vector(const body_pose *p, vec3 v);  // body axes to world
vec3 body_pose_point(const body_pose *p, vec3 v);
// The middle joint of a limb from root to target, bent towards the pole point.
vec3 limb_solve_two_bone(vec3 root, float first_length, vec3 target, float second_length, vec3 pole);
