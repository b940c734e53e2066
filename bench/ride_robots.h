// bench/ride_robots.h: computer riders in qv-ride's race mode (--robots N, --skill S,
// --practice), lanes across the course for the gate drivers (--lanes W), and the learned
// lines written when the race is over.
#pragma once
#include "bench/ride.h"

struct ride_robot_options {
    int robots = 0;       // computer riders after the human slots
    int skill = 0;        // 0 novice, 1 amateur, 2 expert: the lines file of the race
    int bikes_given = 0;  // --bikes given: human slots next to the robots
    float lanes = 0.0f;   // ft: the gate drivers spread from -W to +W across each gate
};

extern ride_robot_options ride_robots;

// The race mode's arguments that are ours: how many it takes, 0 when not ours, -1 when bad.
int ride_robots_option(int argc, char **argv, int i);
// Human slots first (qv-ride's bikes when --bikes is given or no robots ride), robots after.
void ride_robots_lineup(int *lineup, const ride_options *o);
// Lanes from -W to +W for the human slots, by where they stand across the grid.
void ride_robots_assign_lanes(void);
// The gate driver in the bike's lane.
void ride_robots_drive(bike *b, float pace);
void ride_robots_drive_in_lane(bike *b, float pace, float lane);  // ft to the right of the gates' centres
// After the race: every rider's laps, and the learned lines stored as the game's shutdown does.
void ride_robots_finish(void);
