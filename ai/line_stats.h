// ai/line_stats.h: what a racing line is worth: expected time, cost, the slot to give up,
// the thinning of crowded segments, and the ground-plane geometry the lines are judged by.
#pragma once

struct line_slot;
struct line_point;

constexpr int COST_STYLE_TESTER = 3;
constexpr int LINE_COST_UNUSABLE = 1000000;

int line_slot_expected_time(const line_slot *slot);  // ticks; 1250000 for an empty slot
int line_slot_cost(const line_slot *slot, int style);  // ticks, LINE_COST_UNUSABLE when unusable
int line_slot_worst(const line_slot *slots);  // of one segment's 45; -1 when it holds no line
void lines_prune(void);
// Ground-plane centre of the circle through three points (y of p1); nearly straight: far off.
void line_circle_centre(float out[3], const line_point *p1, const line_point *p2,
                        const line_point *p3);
float line_ground_distance(const float centre[3], const line_point *p);
float line_point_speed(const line_point *p);  // |speed|
int line_point_airborne(const line_point *p);  // the sign bit of the speed

// Only the tests call these:
int line_points_straddle(const line_point *a, const line_point *b, const line_point *p,
                         const line_point *q);
