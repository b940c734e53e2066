// bench/ride_race.h: qv-ride's race mode: a race reset on the track with the bikes as human
// slots, the race step until the race is over, the classification and "@results.txt".
#pragma once
#include "bench/ride.h"

struct ride_race_options {
    int race = 0;            // --race given
    int laps = 1;            // --laps L
    float minutes = 0.0f;    // --minutes M: a timed race (0 = laps only)
    int gates_driver = 0;    // --driver gates
    float pace = 0.5f;       // --pace P, 0..1
    int seconds_given = 0;   // --seconds limits the race as well
    int grid_first = 0;      // --grid FIRST,STEP: human slot k at grid place FIRST + k x STEP
    int grid_step = 1;
    int watch = 0;           // --watch: one line on throws, stalls and riders locked together
    int reset_tick = 0;      // --reset-tick T: the tick the race is reset at
    float after = 0.0f;      // --after S: the race runs on S s after it is over (the "rest" line)
};

extern ride_race_options ride_race;
extern const ride_extension ride_race_extension;  // installed as ride_extension_hook

// After the race reset: the human slots built afresh on their grid places, and every slot,
// computer riders too, given the same riding aids (--aids) and shifting.
void ride_race_setup_slots(const ride_options *o);
// One row "pos slot laps total_time best_lap" per rider of the final classification (the running
// order while the race is not over), after a header row.
void ride_print_classification(void);
