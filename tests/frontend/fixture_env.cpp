// tests/frontend/fixture_env.cpp: the settings put back and the race fixture undone after
// each test.
#include "tests/frontend/settings_keeper.h"
#include "tests/race/race_fixture.h"

static const int kept = settings_keeper_install() + test_env_hooks(nullptr, fixture_race_undo);
