// race/race.h: the race state (clock, start, length, rider slots, starting gates) and the race step.
#pragma once
#include <cstdint>
#include "core/game_state.h"
#include "track/timing_gates.h"

struct bike;

constexpr int RACE_LAP_UNKNOWN = 1000000;  // half-way or last lap not decided yet

enum slot_control { CONTROL_LOCAL = 0, CONTROL_EXTERNAL = 1, CONTROL_ROBOT = 2 };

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
extern int ai_practice;           // "--practice": every computer rider is a tester

// A slot number from outside (the server, a demo): 1 when it names a slot.
inline int race_slot_valid(int slot) { return slot >= 0 && slot < MAX_RIDERS; }

void race_step(void);
void race_raise_start_gates(void);  // every gate up and solid again (the reset)
// 1 for a computer rider that has finished offline: it stops on its path, so riders still
// racing neither collide with it nor wait behind it.
int race_rider_parked(int slot);

// The appearance of a rider as the bike is built from it; null skins mean the model's own.
struct rider_look {
    const char *number;
    const char *model;
    const char *gear_skin;
    const char *helmet_skin;
    const char *bike_skin;
    const char *wheel_skin;
};

// What the player's settings give the local rider's bike (qv-ride sets its own).
extern rider_look race_player_look;

// Network client: its answers, handed over by net_init at start-up (offline until then).
struct race_net_queries {
    int (*online)(void);
    int (*local_slot)(void);
    int (*start_position)(void);
    int (*start_delay)(int *ticks);
    const char *(*track)(void);
    int (*rider)(int slot, rider_look *out);
};
void race_set_net_queries(const race_net_queries *q);
int race_online(void);                  // 1 while the network socket is open
int race_local_slot(void);              // the local client's slot; 40 or more: none
int race_has_start_position(void);      // the local client has a starting position
int race_start_position(void);          // its starting position; 40 or more: none
int race_net_start_delay(int *ticks);   // 1 with the server's gate-drop delay
const char *race_net_track(void);       // the server's track
int race_net_rider(int slot, rider_look *out);  // 1 with the server's rider for the slot

// What the race step and the reset ask of the floors above. Each entry starts as a stand-in
// (no auto pilot, nothing drawn); at start-up ai_connect hands in the auto pilot and line
// learning, frontend_connect the player's side.
struct race_upcalls {
    // Auto pilot and line learning
    void (*auto_pilot)(bike *b);         // the auto pilot's controls for the tick
    void (*line_sample)(bike *b);        // a human rider's path sample
    void (*line_crash_charge)(bike *b);  // crash charged to the lines being followed
    void (*line_boundary)(bike *b, int crossing, int next_gate);  // credit or learning
    void (*ai_finish_slowdown)(bike *b);  // a finished auto pilot rider eases off
    void (*lines_write)(void);
    void (*lines_load)(int skill);
    void (*lines_analyze)(void);         // prune and best chains after the load
    // Front end
    void (*player_look)(rider_look *out);  // the player's Bike Setup choices; race_player_look until then
    void (*apply_player_settings)(bike *b);
    void (*progress_frame)(const char *text);
    void (*free_camera_above)(bike *b);
    void (*engine_sound_init)(int slot);
    void (*engine_sound_free)(int slot);
    void (*series_loaded)(void);         // the series menu labels its rows
};
extern race_upcalls race_up;
