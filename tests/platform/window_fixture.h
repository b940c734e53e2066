// tests/platform/window_fixture.h: window records without SDL, and the skip for tests that need a display.
#pragma once
#include "platform/vorn_array.h"
#include "platform/vorn_input.h"
#include "platform/vorn_window_record.h"
#include "tests/display_fixture.h"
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

