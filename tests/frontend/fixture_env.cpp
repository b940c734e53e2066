// tests/frontend/fixture_env.cpp: the settings put back, the race fixture undone, the game's
// terrain record made the track's again, the menus' keys and display-mode list as the process
// started and the texture and model caches emptied after each test.
#include "tests/frontend/settings_keeper.h"
#include "tests/gfx/caches_empty.h"
#include "tests/race/race_fixture.h"
#include "frontend/settings.h"
#include "gfx/menu_items.h"
#include "terrain/terrain.h"
#include <cstring>

static terrain *const game_terrain = track_terrain;  // before any test points it elsewhere

static void terrain_put_back(void) { track_terrain = game_terrain; }

// A start binds the menus' keys to its window's codes and lists the display's modes; a later
// test with a window of its own, or none, finds them as a new process does.
static int start_nav_keys[MENU_NAV_COUNT];
static const char *const *start_mode_names;
static int start_mode_count, start_kept;

static void start_state_keep(void)
{
    if (start_kept)
        return;
    memcpy(start_nav_keys, menu_nav_keys, sizeof start_nav_keys);
    start_mode_names = cfg_video_mode.names;
    start_mode_count = cfg_video_mode.count;
    start_kept = 1;
}

static void start_state_put_back(void)
{
    memcpy(menu_nav_keys, start_nav_keys, sizeof start_nav_keys);
    cfg_video_mode.names = start_mode_names;
    cfg_video_mode.count = start_mode_count;
    if (cfg_video_mode.current >= start_mode_count)
        cfg_video_mode.current = 0;
}

static const int kept = settings_keeper_install() + test_env_hooks(nullptr, fixture_race_undo) +
                        test_env_hooks(nullptr, terrain_put_back) + test_env_hooks(nullptr, caches_empty) +
                        test_env_hooks(start_state_keep, start_state_put_back);
