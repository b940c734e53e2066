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
};

extern ride_race_options ride_race;
extern const ride_extension ride_race_extension;  // installed as ride_extension_hook

// One row "pos slot laps total_time best_lap" per rider of the final classification (the running
// order while the race is not over), after a header row.
void ride_print_classification(void);
