// bench/ride_rows.cpp: motor rows per bike-tick, read back from the joints after each tick.
#include "bench/ride_rows.h"
#include "bike/dynamics.h"

// Averages how many motor rows each bike adds per tick. The start call notes the running world
// motor total and clears the joint sum, each tick call adds the joints whose motor force limit is
// above zero, and the last call divides both counts.
static long joint_motor_rows(bike *const *bikes, int count)
{
    long rows = 0;
    for (int i = 0; i < count; i++) {
        const bike *b = bikes[i];
        if (!b)
            continue;
        rows += dJointGetHingeParam(b->joints[JOINT_FRONT_AXLE], dParamFMax) > 0;
        rows += dJointGetHingeParam(b->joints[JOINT_REAR_AXLE], dParamFMax) > 0;
        rows += dJointGetSliderParam(b->joints[JOINT_FORK_SLIDER], dParamFMax) > 0;
        rows += dJointGetHingeParam(b->joints[JOINT_SWINGARM_PIVOT], dParamFMax) > 0;
    }
    return rows;
}

void ride_motor_count_start(ride_motor_count *c)
{
    c->world_before = world_motors_made;
    c->joint_rows = 0;
}

void ride_motor_count_tick(ride_motor_count *c, bike *const *bikes, int count)
{
    c->joint_rows += joint_motor_rows(bikes, count);
}

double ride_motor_count_per_bike_tick(const ride_motor_count *c, int ticks, int bikes)
{
    if (ticks <= 0 || bikes <= 0)
        return 0.0;
    // 600 joint rows and world motors gone from 100 to 300, over 100 ticks and 4 bikes, give 800 /
    // 100 / 4 = 2.0.
    return (double)(c->joint_rows + world_motors_made - c->world_before) / ticks / bikes;
}
