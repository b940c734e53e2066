// bike/dab.h: the rider's foot at walking pace, and the thrown rider's feet.
#pragma once
#include "bike/bike.h"
#include "bike/body_query.h"

void bike_dab_stabilise(bike *b);
// The point a pivoting dab turns towards: the learned line ahead, else the next timing gate.
// Depth is 0 for the caller.
vec3 dab_line_target(const bike *b, int depth);
int dab_course_has_gates(void);  // the track has timing gates to aim at
void crashed_feet_tick(bike *b);
// How far the rider may lean at speed squared d: power 4 for the roll control, 32 for the dab.
float bike_lean_allowance(const bike *b, float d, int power);
