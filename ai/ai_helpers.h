// ai/ai_helpers.h: the auto pilot's small routines: progress along the path, pursuit radius,
// footprints, following speed, speed control and the launch.
#pragma once
#include "bike/body_query.h"

struct bike;
struct line_point;

constexpr float AI_STRAIGHT_RADIUS = 1000000.0f;  // the radius of riding straight
constexpr float AI_UPRIGHT_SPEED = 7.5f;          // ft/s: below it a rider does not lean in

// Axes from the frame body's velocity: z backwards along it, x across it on the ground, y up.
struct velocity_frame {
    vec3 x, y, z;
};

velocity_frame velocity_frame_of(vec3 velocity);
line_point *ai_path_point(const bike *b, int i);  // i clamped into the path; null when empty
int ai_path_length(const bike *b);
vec3 ai_frame_forward(const bike *b);             // minus the frame body's third column
float ai_path_progress(const bike *b);
// Among the path points from index `from` on, the one nearest the rider (ground plane), moved
// on along the path while the rider is already past it: where a rider that lost its way
// rejoins. 0 when the path is empty.
int ai_nearest_point_ahead(const bike *b, int from);
float ai_steer_to_point(const bike *b, vec3 target, float radius, const velocity_frame *axes);
void ai_footprint_corners(vec3 out[4], vec3 centre, const velocity_frame *axes, float x0,
                          float z0, float x1, float z1);
float ai_follow_speed_limit(bike *b, float radius, const velocity_frame *axes, float speed,
                            float target, const bike *other);
void ai_speed_control(bike *b, float speed, float target);
float ai_launch_ramp(bike *b, float t);  // the clutch value
int ai_has_second_gear(const bike *b);
// 1 when a bike this slow leans so far that it has fallen over: it is stood up (by the dab)
// before it is ridden, since driven it drags its rider along the ground.
int ai_fallen_over(float speed, float lean);
