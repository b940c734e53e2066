// ai/ai_drive.h: the auto pilot's controller for one tick of normal racing.
#pragma once

struct bike;

// Speed, lean and steering along the followed path; may set ai_mode 3 (lost).
void ai_drive(bike *b);
// The turning radius of riding at speed v with lean lambda under load factor g; riding
// straight (or nearly) gives +-AI_STRAIGHT_RADIUS.
float ai_lean_radius(float v, float lambda, float g);
// The lean target range [lo, hi] that the ground's bank and grip allow at a point.
void ai_lean_bounds(const bike *b, float x, float y, float z, float lean, float *lo, float *hi);
