// tests/frontend/game_keys.h: key presses and typed text sent to the game's window as SDL
// events, taken by the game loop as a player's would be.
#pragma once
#include "frontend/frame_loop.h"
#include "core/game_state.h"
#include "platform/vorn_window_record.h"
#include <SDL2/SDL.h>
#include <cstring>

inline void game_key_event(SDL_Scancode sc, int down)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(game_window->handle);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    SDL_PushEvent(&e);
}

// Frames for a twentieth of a second: the loop takes events tick by tick, at their time.
inline void game_frames_settle(void)
{
    for (double t0 = clock_seconds(); clock_seconds() - t0 < 0.05;)
        frame_once(&game_loop);
}

inline void game_press(SDL_Scancode sc)
{
    game_key_event(sc, 1);
    game_key_event(sc, 0);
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
