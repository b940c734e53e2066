// race/race_state.cpp: the race globals.
#include "race/race.h"
#include "bike/bike.h"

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

static race_net_queries net_queries = {};

// The table is copied, so q need not outlive the call; null clears all queries.
void race_set_net_queries(const race_net_queries *q) { net_queries = q ? *q : race_net_queries{}; }
int race_online(void) { return net_queries.online && net_queries.online(); }

int race_rider_parked(int slot)
{
    return race_slot_valid(slot) && bike_slots[slot] && slot_control[slot] == CONTROL_ROBOT &&
           bike_slots[slot]->finished && !race_online();
}
int race_local_slot(void) { return net_queries.local_slot ? net_queries.local_slot() : MAX_RIDERS; }
int race_start_position(void)
{
    // MAX_RIDERS means no position, which race_has_start_position relies on.
    return race_online() && net_queries.start_position ? net_queries.start_position() : MAX_RIDERS;
}
int race_has_start_position(void) { return race_start_position() < MAX_RIDERS; }
int race_net_start_delay(int *ticks) { return net_queries.start_delay && net_queries.start_delay(ticks); }
const char *race_net_track(void) { return net_queries.track ? net_queries.track() : nullptr; }
int race_net_rider(int slot, rider_look *out) { return net_queries.rider && net_queries.rider(slot, out); }

static void no_bike_call(bike *) {}
static void no_boundary(bike *, int, int) {}
static void no_call(void) {}
static void default_look(rider_look *out) { *out = race_player_look; }
static void no_skill(int) {}
static void no_text(const char *) {}
static void no_slot_call(int) {}

// The entries are positional: their order and signatures must follow the fields of race_upcalls.
race_upcalls race_up = {
    no_bike_call, no_bike_call, no_bike_call, no_boundary, no_bike_call, no_call, no_skill, no_call,
    default_look, no_bike_call, no_text, no_bike_call, no_slot_call, no_slot_call, no_call,
};
