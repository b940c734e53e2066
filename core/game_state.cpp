// core/game_state.cpp
#include "core/game_state.h"

// Holds the state shared across the game and wraps the race tick.
double game_time = 0.0;
int debug_level = 0;
int race_tick = 0;
window *game_window = nullptr;
audio_device *game_audio = nullptr;

int race_tick_mod(int n)
{
    // For tick -1 and n 4 the remainder is -1, giving 3.
    int r = race_tick % n;
    return r < 0 ? r + n : r;
}
