// race/race.h: the race state (clock, start, length, rider slots, starting gates) and the race step.
#pragma once
#include <cstdint>
#include "track/timing_gates.h"

struct bike;

constexpr int MAX_RIDERS = 40;        // rider slots; a slot or position of 40 or more means none
constexpr int RACE_LAP_UNKNOWN = 1000000;  // half-way or last lap not decided yet

enum slot_control { CONTROL_LOCAL = 0, CONTROL_EXTERNAL = 1, CONTROL_ROBOT = 2 };

extern int race_tick;             // ticks since the reset; online the server's clock
extern int race_prestart_ticks;   // 640: 5 s
extern int race_start_tick;       // the starting gates drop at this tick
extern int race_time_limit;       // ticks; 0 = laps only
extern int race_laps;
extern int race_halfway_lap;
extern int race_last_lap;
extern bike *bike_slots[MAX_RIDERS];
extern int slot_control[MAX_RIDERS];
extern int viewed_slot;
extern int time_trial;
extern int best_lap_ticks;
extern int last_lap_ticks;
extern float start_gate_lift[MAX_START_GATES];  // tilt = lift x 3 pi / 16; 0 = down
extern float start_position[3];   // the local rider's frame at the reset (false-start test)
extern int false_start_hold;      // ticks left of the local rider's hold

// A slot number from outside (the server, a demo): 1 when it names a slot.
inline int race_slot_valid(int slot) { return slot >= 0 && slot < MAX_RIDERS; }
// race_tick mod n taken non-negative whatever the tick's sign; n > 0.
int race_tick_mod(int n);

void race_step(void);
// Heap sort comparator over two bike pointers: the fastest frame body first.
int rider_compare_speed(const void *a, const void *b);
