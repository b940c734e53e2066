// tests/no_display_env.h: a process environment as an SSH or console shell has it, with no
// DISPLAY or WAYLAND_DISPLAY, and SDL_VIDEODRIVER naming the given driver (null: unset); the
// three come back as they were when it goes.
#pragma once
#include <SDL.h>
#include <cstdlib>
#include <string>

struct no_display_env {
    static constexpr const char *NAMES[3] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    std::string saved[3];
    bool had[3];
    bool video_was_up = SDL_WasInit(SDL_INIT_VIDEO) != 0;  // an earlier test's windows live on it
    explicit no_display_env(const char *driver = nullptr)
    {
        for (int i = 0; i < 3; i++) {
            const char *v = getenv(NAMES[i]);
            had[i] = v != nullptr;
            saved[i] = v ? v : "";
            unsetenv(NAMES[i]);
        }
        if (driver)
            setenv("SDL_VIDEODRIVER", driver, 1);
    }
    ~no_display_env()
    {
        // A driver this brought up stays no longer than its environment.
        while (!video_was_up && SDL_WasInit(SDL_INIT_VIDEO))
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        for (int i = 0; i < 3; i++) {
            if (had[i])
                setenv(NAMES[i], saved[i].c_str(), 1);
            else
                unsetenv(NAMES[i]);
        }
    }
};

// SDL's video came up earlier in this process (a window of an earlier test may live on it),
// so what a start without a display does cannot be seen here.
#define SKIP_WHEN_VIDEO_IS_UP()                                                        \
    do {                                                                              \
        if (SDL_WasInit(SDL_INIT_VIDEO))                                              \
            GTEST_SKIP() << "SDL's video is up from an earlier test of this process"; \
    } while (0)
