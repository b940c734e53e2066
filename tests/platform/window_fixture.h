// tests/platform/window_fixture.h: window records without SDL, and the skip for tests that need a display.
#pragma once
#include "platform/vorn_array.h"
#include "platform/vorn_input.h"
#include "platform/vorn_window_record.h"
#include "tests/display_fixture.h"
#include <SDL2/SDL.h>
#include <cstdlib>

// A window record with an empty ring and no devices, as the platform modules see it.
inline window *bare_window(void)
{
    window *w = (window *)calloc(1, sizeof(window));
    w->axis_names_building.elem_size = sizeof(const char *);
    return w;
}

// Destroys the record's devices (each through its own destroy) and frees what it holds.
inline void bare_window_free(window *w)
{
    vorn_input_close_devices(w);
    free(w->axis_names);
    vorn_array_free(&w->axis_names_building);
    free(w);
}

// The destroy of a test's own calloc'd devices.
inline void fixture_device_free(input_device *d) { free(d); }

// A key as SDL reports it for the window: pushed into SDL's queue, taken by the next pump.
inline void sdl_key_event(window *w, SDL_Scancode sc, int down, Uint16 mod = KMOD_NONE)
{
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(w->handle);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}
