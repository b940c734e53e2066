// bike/riding_aid_presets.h: the riding-aid presets, from stability 0 to stability 100, and
// handing one row of values to a bike.
#pragma once

struct bike;

constexpr int RIDING_AID_LEVELS = 6;
constexpr int RIDING_AID_VALUES = 12;

// Columns: leveling, roll damping, roll limit angle (degrees), roll limit factor, steering
// damping, steering strength, direct steering, max steering force, slow damping speed, slow
// damping factor, landing damping falloff, landing damping factor. The last row is the
// preset of stability 100.
extern const float riding_aid_presets[RIDING_AID_LEVELS][RIDING_AID_VALUES];

// The twelve values, in the columns' order, through the bike's setters.
void bike_set_riding_aids(bike *b, const float values[RIDING_AID_VALUES]);
