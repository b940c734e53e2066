// tests/frontend/game_keys.h: key presses and typed text sent to the game's window as SDL
// events, taken by the game loop as a player's would be.
#pragma once
#include "frontend/frame_loop.h"
#include "core/game_state.h"
#include "tests/platform/window_fixture.h"
#include <SDL2/SDL.h>
#include <cstdio>

// Frames for a twentieth of a second: the loop takes events tick by tick, at their time.
inline void game_frames_settle(void)
{
    for (double t0 = clock_seconds(); clock_seconds() - t0 < 0.05;)
        frame_once(&game_loop);
}

inline void game_press(SDL_Scancode sc)
{
    sdl_key_event(game_window, sc, 1);
    sdl_key_event(game_window, sc, 0);
    game_frames_settle();
}

inline void game_type(const char *text)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(game_window->handle);
    snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
    game_frames_settle();
}
