// tests/display_fixture.h: the skip for tests that need a display, and the one small GL window
// that a test process shares.
#pragma once
#include "gfx/gl_ext.h"
#include "platform/vorn_window.h"
#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

inline int display_present(void)
{
    const char *d = getenv("DISPLAY");
    return d && *d;
}

#define SKIP_WITHOUT_DISPLAY()                                      \
    do {                                                            \
        if (!display_present())                                     \
            GTEST_SKIP() << "needs a display (run under xvfb-run)"; \
    } while (0)

// A 64 x 64 window with its context and extensions, opened at the first call and kept for the
// process: the texture cache keeps its ids from one test to the next. Null when it cannot open.
// A game started and stopped since left no context current: this one is made current again,
// with its own extensions.
inline window *shared_gl_window(void)
{
    static window *w;
    static SDL_GLContext context;
    if (!w && display_present()) {
        w = vorn_gl_open("Qorvane", 64, 64, 24, 0, 16, 0, 0);
        if (w) {
            context = SDL_GL_GetCurrentContext();
            gl_extensions_init();
        }
    } else if (w && SDL_GL_GetCurrentContext() != context && vorn_gl_make_current(w)) {
        // Where it cannot be made current, the context current now serves, as it always did.
        gl_extensions_init();
    }
    return w;
}
