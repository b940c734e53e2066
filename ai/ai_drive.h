// ai/ai_drive.h: the auto pilot's controller for one tick of normal racing.
#pragma once
#include "core/vec3.h"

struct bike;

// Speed, lean and steering along the followed path; may set ai_mode 3 (lost).
void ai_drive(bike *b);
constexpr float AI_NO_SPEED_LIMIT = 1000000.0f;  // ft/s
struct velocity_frame;

// Only the tests call these:
// The turning radius of riding at speed v with lean lambda under load factor g; riding
// straight (or nearly) gives +-AI_STRAIGHT_RADIUS.
float ai_lean_radius(float v, float lambda, float g);
// The fastest speed at which a turn of the radius can be ridden at the lean under load factor
// g; AI_NO_SPEED_LIMIT for a lean at or past the horizontal.
float ai_lean_speed_limit(float lean, float g, float radius);
// The lean target range [lo, hi] that the ground's bank and grip allow at a point.
void ai_lean_bounds(const bike *b, float x, float y, float z, float lean, float *lo, float *hi);
// 1 when two ground footprints (corners in order, y ignored) overlap at all.
int ai_footprints_overlap(const vec3 a[4], const vec3 b[4]);
// The nearest rider ahead whose footprint overlaps the rider's own, or null.
const bike *ai_rider_in_the_way(const bike *b);
// 1 when the rider has been thrown, its bike lies on its side or it has finished and stands:
// a bike to go round.
int ai_bike_down(const bike *o);
// The sideways shift (along axes->x) of the aim point that takes the rider past `other` with
// room between them, on the side that needs the smaller shift and whose lane is clear of
// other riders: 1 and *shift, or 0 when both lanes are taken.
int ai_pass_shift(const bike *b, const velocity_frame *axes, vec3 aim, const bike *other,
                  float *shift);
