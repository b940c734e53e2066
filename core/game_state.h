// core/game_state.h: the game's clock, the race tick and the window and audio handles, which
// every floor reads; the front end and the race step write them.
#pragma once

struct window;
struct audio_device;

constexpr int MAX_RIDERS = 40;      // rider slots; a slot or position of 40 or more means none

extern double game_time;            // seconds, the game's clock
extern int debug_level;             // 0, 1 with "--debug", 2 with "--super-debug"
extern int race_tick;               // ticks since the race reset; online the server's clock
extern window *game_window;         // null while no window is open
extern audio_device *game_audio;    // null while no audio device is open

// race_tick mod n taken non-negative whatever the tick's sign; n > 0.
int race_tick_mod(int n);
