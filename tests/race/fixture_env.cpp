// tests/race/fixture_env.cpp: the fixture riders and lap undone after each test.
#include "tests/race/race_fixture.h"
#include "tests/test_env.h"

static const int undone = test_env_hooks(nullptr, fixture_race_undo);
