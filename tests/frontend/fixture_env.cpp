// tests/frontend/fixture_env.cpp: the settings put back, the race fixture undone, the game's
// terrain record made the track's again and the texture and model caches emptied after each
// test.
#include "tests/frontend/settings_keeper.h"
#include "tests/gfx/caches_empty.h"
#include "tests/race/race_fixture.h"
#include "terrain/terrain.h"

static terrain *const game_terrain = track_terrain;  // before any test points it elsewhere

static void terrain_put_back(void) { track_terrain = game_terrain; }

static const int kept = settings_keeper_install() + test_env_hooks(nullptr, fixture_race_undo) +
                        test_env_hooks(nullptr, terrain_put_back) + test_env_hooks(nullptr, caches_empty);
