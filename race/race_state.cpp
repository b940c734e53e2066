// race/race_state.cpp: the race globals.
#include "race/race.h"

int race_tick = 0;
int race_prestart_ticks = 640;
int race_start_tick = 0;
int race_time_limit = 0;
int race_laps = 0;
int race_halfway_lap = RACE_LAP_UNKNOWN;
int race_last_lap = RACE_LAP_UNKNOWN;
bike *bike_slots[MAX_RIDERS];
int slot_control[MAX_RIDERS];
int viewed_slot = 0;
int time_trial = 0;
int best_lap_ticks = 0;
int last_lap_ticks = 0;
float start_gate_lift[MAX_START_GATES];
float start_position[3];
int false_start_hold = 0;

int race_tick_mod(int n)
{
    int r = race_tick % n;
    return r < 0 ? r + n : r;
}
