// bike/riding_aid_presets.cpp
#include "bike/riding_aid_presets.h"
#include "bike/bike.h"
#include "core/helpers.h"

// Holds the preset table and hands one row of values to a bike through its setters. Down the rows
// roll damping rises from 40 to 80. The last row alone has direct steering below 1, which lets
// lean_controller take part in bike_roll_control.
const float riding_aid_presets[RIDING_AID_LEVELS][RIDING_AID_VALUES] = {
    {20, 40, 90, 0, 45, 75, 1, 400, 40, 1, 0, 1},
    {20, 50, 45, 5, 45, 75, 1, 400, 40, 1, 0.125f, 1.5f},
    {20, 60, 45, 10, 45, 75, 1, 400, 40, 1.5f, 0.25f, 2},
    {20, 70, 40, 32, 45, 75, 1, 400, 40, 2, 0.25f, 2},
    {20, 75, 35, 32, 45, 75, 1, 400, 40, 2, 0.25f, 2},
    {20, 80, 35, 32, 45, 75, 0, 400, 40, 2, 0.25f, 2},
};

void bike_set_riding_aids(bike *b, const float values[RIDING_AID_VALUES])
{
    bike_set_leveling(b, values[0]);
    bike_set_roll_damping(b, values[1]);
    // The angle is the one value converted: 45 degrees becomes about 0.785 radians.
    bike_set_roll_limit_angle(b, values[2] * PI / 180.0f);
    bike_set_roll_limit_factor(b, values[3]);
    bike_set_steering_damping(b, values[4]);
    bike_set_steering_strength(b, values[5]);
    bike_set_direct_steering(b, values[6]);
    bike_set_max_steering_force(b, values[7]);
    bike_set_slow_damping_speed(b, values[8]);
    bike_set_slow_damping_factor(b, values[9]);
    bike_set_land_damping_falloff(b, values[10]);
    bike_set_land_damping_factor(b, values[11]);
}
