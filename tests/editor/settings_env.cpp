// tests/editor/settings_env.cpp: the settings put back after each test.
#include "tests/frontend/settings_keeper.h"

static const int kept = settings_keeper_install();
