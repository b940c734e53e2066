// race/race_state.cpp: the race globals.
#include "race/race.h"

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
int ai_practice = 0;
rider_look race_player_look = {"1", "crf250(2009)", nullptr, nullptr, nullptr, nullptr};

static int offline(void) { return 0; }
static int no_slot(void) { return MAX_RIDERS; }
static int no_delay(int *) { return 0; }
static const char *no_track(void) { return nullptr; }
static int no_rider(int, rider_look *) { return 0; }
static void no_bike_call(bike *) {}
static void no_boundary(bike *, int, int) {}
static void no_call(void) {}
static void no_skill(int) {}
static void no_text(const char *) {}
static void no_slot_call(int) {}

race_upcalls race_up = {
    offline, no_slot, offline, no_slot, no_delay, no_track, no_rider,
    no_bike_call, no_bike_call, no_bike_call, no_boundary, no_bike_call, no_call, no_skill, no_call,
    no_bike_call, no_text, no_bike_call, no_slot_call, no_slot_call, no_call,
};
