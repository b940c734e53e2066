// tests/platform/window_fixture.h: window records without SDL, and the skip for tests that need a display.
#pragma once
#include "platform/vorn_window_record.h"
#include <cstdlib>

// A window record with an empty ring and no devices, as the platform modules see it.
inline window *bare_window(void)
{
    window *w = (window *)calloc(1, sizeof(window));
    w->axis_names_building.elem_size = sizeof(const char *);
    return w;
}

inline int display_present(void)
{
    const char *d = getenv("DISPLAY");
    return d && *d;
}

#define SKIP_WITHOUT_DISPLAY()                                        \
    do {                                                              \
        if (!display_present())                                       \
            GTEST_SKIP() << "needs a display (run under xvfb-run)";   \
    } while (0)
