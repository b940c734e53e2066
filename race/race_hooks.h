// race/race_hooks.h: the calls of the race step and the reset into parts of the game that come
// later (auto pilot, line learning, demos, the network client, engine sounds, the player's
// settings, the progress frames, the free camera). Each does nothing until its part lands.
#pragma once

struct bike;

// The appearance of a rider as the bike is built from it; null skins mean the model's own.
struct rider_look {
    const char *number;
    const char *model;
    const char *gear_skin;
    const char *helmet_skin;
    const char *bike_skin;
    const char *wheel_skin;
};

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
int race_hook_online(void);                  // 1 while the network socket is open
int race_hook_local_slot(void);              // the local client's slot; 40 or more: none
int race_hook_has_start_position(void);      // the local client has a starting position
int race_hook_start_position(void);          // its starting position; 40 or more: none
int race_hook_net_start_delay(int *ticks);   // 1 with the server's gate-drop delay
const char *race_hook_net_track(void);      // the server's track
int race_hook_net_rider(int slot, rider_look *out);  // 1 with the server's rider for the slot
// Auto pilot and line learning
void race_hook_auto_pilot(bike *b);          // the auto pilot's controls for the tick
void race_hook_line_sample(bike *b);         // a human rider's path sample
void race_hook_line_crash_charge(bike *b);   // crash charged to the lines being followed
void race_hook_line_boundary(bike *b, int crossing, int next_gate);  // credit or learning
void race_hook_ai_finish_slowdown(bike *b);  // a finished auto pilot rider eases off
void race_hook_lines_write(void);
void race_hook_lines_clear(void);
void race_hook_lines_load(int skill);
void race_hook_lines_analyze(void);          // prune and best chains after the load
void race_hook_lines_forget_picks(void);     // every slot's last-picked tick far in the past
// Roost emission from the wheels
void race_hook_emit_roost(bike *b, int simulated);
// Demos
void race_hook_demo_write_frame(void);
void race_hook_demo_play_frames(void);       // one frame per external slot while a demo plays
void race_hook_demo_play_close(void);
void race_hook_demo_record_stop(void);
void race_hook_demo_record_start(void);
int race_hook_demo_play_open(const char *path);  // 1 when it opened; null: the chosen demo
const char *race_hook_demo_track(void);     // the playing demo's track
int race_hook_demo_rider(rider_look *out);   // 1 with the next rider of the demo header
// Engine sounds
void race_hook_engine_sound_init(int slot);
void race_hook_engine_sound_free(int slot);
// Points series
void race_hook_series_record_result(void);
// Front end: the player's settings, progress frames, the free camera
void race_hook_player_look(rider_look *out);
void race_hook_apply_player_settings(bike *b);
void race_hook_progress_frame(const char *text);
void race_hook_free_camera_above(bike *b);
int race_hook_practice(void);                // the game runs with "--practice"

// What the player's settings give until the front end provides them (qv-ride sets it).
extern rider_look race_player_look;
// The front end answers with the player's Bike Setup choices (start-up hands it
// settings_player_look); without it the human slot takes race_player_look.
typedef void (*race_player_look_query)(rider_look *out);
void race_set_player_look_query(race_player_look_query q);
