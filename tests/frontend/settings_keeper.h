// tests/frontend/settings_keeper.h: every test leaves the settings as it found them, so the
// tests that change them run one after another in one process as each does alone; the
// screenshots are numbered again from the next test's own user folder.
#pragma once
#include "frontend/capture.h"
#include "frontend/config_file.h"
#include "tests/test_env.h"

inline config_saved *&settings_kept(void)
{
    static config_saved *saved;
    return saved;
}

inline void settings_keep(void) { settings_kept() = config_settings_save(); }

inline void settings_put_back(void)
{
    if (settings_kept())
        config_settings_restore(settings_kept());
    settings_kept() = nullptr;
    screenshot_next = 0;
}

inline int settings_keeper_install(void) { return test_env_hooks(settings_keep, settings_put_back); }
