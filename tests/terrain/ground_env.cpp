// tests/terrain/ground_env.cpp: the ground's settings put back after each test, so that a
// test which shrinks them leaves the next as it was.
#include "terrain/terrain.h"
#include "tests/test_env.h"

static float kept_detail;
static int kept_skip, kept_size;

static void ground_keep(void)
{
    kept_detail = terrain_detail;
    kept_skip = ground_texture_skip;
    kept_size = ground_texture_size;
}

static void ground_put_back(void)
{
    terrain_detail = kept_detail;
    ground_texture_skip = kept_skip;
    ground_texture_size = kept_size;
}

static const int kept = test_env_hooks(ground_keep, ground_put_back);
